#include "ui/presets/PresetDialogsTestSupport.h"
#include "ui/presets/SavePackComponent.h"

#include "files/JsonReader.h"
#include "library/JournalRecord.h"
#include "library/LibraryLock.h"
#include "library/PresetWrites.h"
#include "library/ReadOnlyFolder.h"
#include "support/UiTestSupport.h"
#include "ui/presets/PresetDialogFrame.h"
#include "ui/theme/ThemeColours.h"
#include "ui/widgets/TextFitting.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace presetdialogs_test;
using quenloft_test::drainMessages;

namespace
{
void typeName (SavePresetComponent& d, const juce::String& name)
{
    d.nameEditor.setText (name, true);
    drainMessages();
}

juce::var recordNamed (const juce::File& metadata, const juce::String& name)
{
    const auto all = JsonReader::readFile (metadata);
    if (auto* a = all.getArray())
        for (const auto& r : *a)
            if (r.getProperty ("name", {}).toString() == name)
                return r;
    return {};
}

// The save and the edit dialog over one library, in the same theme.
struct BothDialogs
{
    quenloft_test::ThemeRig theme;
    quenloft_test::ProcessorHarness harness;
    PresetBrowserModel& model = harness->presetBrowserModel;
    PresetMetadata record;
    SavePresetComponent save { theme.source, model };
    EditPresetComponent edit { theme.source, model, record };
};
} // namespace

namespace
{
// Whether the failure line of a dialog shows text in the warning colour.
bool showsWarningLine (PresetDetailsDialog& dialog)
{
    const auto image = quenloft_test::renderComponent (dialog);
    const auto area = dialog.failureArea().getSmallestIntegerContainer();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto p = image.getPixelAt (x, y); p.getRed() > 150 && p.getRed() > p.getGreen() + 60)
                return true;
    return false;
}

// The pixels of the image near the colour outside the area (widened by a pixel for smoothing).
int redOutside (const juce::Image& image, juce::Rectangle<int> area, juce::Colour red)
{
    const auto near = [red] (juce::Colour p)
    {
        return std::abs (p.getRed() - red.getRed()) <= 40 && std::abs (p.getGreen() - red.getGreen()) <= 40
            && std::abs (p.getBlue() - red.getBlue()) <= 40 && p.getAlpha() > 200;
    };
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! area.expanded (1).contains (x, y) && near (image.getPixelAt (x, y)))
                ++count;
    return count;
}
} // namespace

TEST (PresetDialogLayout, BothDialogsPlaceTheirFieldsInThreeColumns)
{
    BothDialogs dialogs;
    auto& save = dialogs.save;
    auto& edit = dialogs.edit;

    struct Expect
    {
        const char* what;
        juce::Rectangle<int> bounds;
    };
    const Expect expected[] = { { "name", { 12, 138, 323, 36 } },        { "creator", { 12, 231, 323, 36 } },
                                { "pack", { 12, 324, 323, 36 } },        { "description", { 359, 138, 323, 186 } },
                                { "tags", { 706, 138, 323, 180 } },      { "cancel", { 897, 10, 68, 34 } },
                                { "save", { 969, 10, 68, 34 } },         { "new pack", { 0, 0, 1047, 415 } } };
    save.setBounds (0, 0, 1047, 415);
    edit.setBounds (0, 0, 1047, 415);
    const juce::Component* saveChildren[] = { &save.nameEditor, &save.creatorEditor, &save.packSelector, &save.descriptionEditor,
                                              &save.tagOptions, &save.cancelButton, &save.saveButton, &save.savePackComponent };
    const juce::Component* editChildren[] = { &edit.nameEditor, &edit.creatorEditor, &edit.packSelector, &edit.descriptionEditor,
                                              &edit.tagOptions, &edit.cancelButton, &edit.saveButton, &edit.savePackComponent };
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (saveChildren[i]->getBounds(), expected[i].bounds) << "save dialog: " << expected[i].what;
        EXPECT_EQ (editChildren[i]->getBounds(), expected[i].bounds) << "edit dialog: " << expected[i].what;
    }
    EXPECT_FALSE (save.savePackComponent.isVisible());
    EXPECT_FALSE (edit.savePackComponent.isVisible());

    // The header: line at 74.73, title box at y 28, labels at 90, 189 and 284.
    const float band = PresetDialogFrame::headerHeight (415);
    EXPECT_NEAR (band, 74.73f, 0.01f);
    EXPECT_EQ ((int) ((band - 18.0f) * 0.5f), 28);
    EXPECT_EQ ((int) (band + 16.0f), 90);
    EXPECT_EQ ((int) ((band + 20.0f) * 2.0f), 189);
    EXPECT_EQ ((int) ((band + 20.0f) * 3.0f), 284);

    // A tiny dialog clamps instead of going negative.
    save.setBounds (0, 0, 3, 3);
    EXPECT_EQ (save.cancelButton.getX(), -144);
    EXPECT_EQ (PresetDialogFrame::headerHeight (2), 0.0f);
}

// The titles are read whole: the header is free well past the given 120 px, so the title's ink
// runs on where an ellipsis would have cut it.
TEST (PresetDialogLayout, TitlesAreDrawnWhole)
{
    BothDialogs dialogs;
    auto& save = dialogs.save;
    auto& edit = dialogs.edit;
    SavePackComponent pack (dialogs.theme.source, dialogs.model);

    const auto inkRightOf = [] (juce::Component& dialog, int x, int top, int bottom)
    {
        dialog.setBounds (0, 0, 1047, 415);
        const auto image = quenloft_test::renderComponent (dialog);
        for (int px = image.getWidth() - 200; px >= x; --px)
            for (int y = top; y < bottom; ++y)
                if (image.getPixelAt (px, y).getBrightness() > 0.7f)
                    return px;
        return -1;
    };
    EXPECT_GT (inkRightOf (save, 12 + 125, 28, 46), 12 + 125) << "SAVE YOUR PRESET";
    EXPECT_GT (inkRightOf (edit, 12 + 125, 28, 46), 12 + 125) << "EDIT YOUR PRESET";
    EXPECT_GT (inkRightOf (pack, 37 + 125, 0, 60), 37 + 125) << "NEW PRESET PACK";
}

namespace
{
// The lines say the text: word for word, or with folders from the middle of the path it names
// (between quotes) left out for an ellipsis, the path's start and its end down to the file name
// kept. Blanks aside: the lines break at them.
::testing::AssertionResult sayTheText (const juce::StringArray& lines, const juce::String& text)
{
    const auto shown = lines.joinIntoString (" ").removeCharacters (" ");
    const auto said = text.removeCharacters (" ");
    if (shown == said)
        return ::testing::AssertionSuccess();

    const auto failure = [&] { return ::testing::AssertionFailure() << "shown \"" << shown << "\" for \"" << said << "\""; };
    const int open = said.indexOf ("\"/");
    const int close = said.indexOfChar (open + 1, '"');
    if (open < 0 || close < 0)
        return failure() << ": no path to shorten";
    const auto path = said.substring (open + 1, close);
    const auto before = said.substring (0, open + 1), after = said.substring (close);
    if (! shown.startsWith (before) || ! shown.endsWith (after))
        return failure() << ": more than the path differs";
    const auto shownPath = shown.substring (before.length(), shown.length() - after.length());
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const auto head = shownPath.upToFirstOccurrenceOf (ellipsis, false, false);
    const auto tail = shownPath.fromFirstOccurrenceOf (ellipsis, false, false);
    if (head + ellipsis + tail != shownPath || tail.contains (ellipsis) || shownPath.length() >= path.length())
        return failure() << ": the path is not shortened by one ellipsis";
    if (! head.endsWith ("/") || ! path.startsWith (head) || ! tail.startsWith ("/") || ! path.endsWith (tail))
        return failure() << ": the path's start or end is not its own";
    return ::testing::AssertionSuccess();
}
} // namespace

// Why a save or a pack creation failed is said in the header, between the title and CANCEL: in
// the editor's Design view the dialogs are 296 px high, and a line at their foot ran over the
// PACK and DESCRIPTION boxes. At each size the dialogs take, the longest failures they tell fit
// there whole, clear of the title and of every field and button, in either theme; a failure that
// names a file in a presets folder of a long path (a user's home deep in a disk of projects)
// shows the path shortened in its middle, its file name kept.
TEST (PresetDialogLayout, AFailureFitsWholeInTheHeaderClearOfEveryField)
{
    BothDialogs dialogs;
    SavePackComponent pack (dialogs.theme.source, dialogs.model);
    // A presets folder of more than 150 characters, whatever the temporary folder's length.
    auto root = dialogs.model.presetFolder;
    for (int depth = 1; root.getFullPathName().length() < 160; ++depth)
        root = root.getChildFile ("Sound Design Projects " + juce::String (depth));
    ASSERT_GE (root.getFullPathName().length(), 150);
    ASSERT_TRUE (root.createDirectory());
    // The lock's own text and the journal's, each naming its file in that folder.
    const auto lockFile = root.getChildFile (LibraryLock::fileName);
    ASSERT_TRUE (lockFile.createDirectory());
    const auto lockText = LibraryLock (root, LibraryLock::Wait::never).failure();
    ASSERT_TRUE (lockText.contains (lockFile.getFullPathName())) << lockText;
    ASSERT_TRUE (lockFile.deleteRecursively());
    const auto journal = JournalRecord::journalFolderIn (root);
    ASSERT_TRUE (journal.replaceWithText ("in the way"));
    const auto journalText = JournalRecord::unusableJournal (root);
    ASSERT_TRUE (journalText.contains (journal.getFullPathName())) << journalText;
    // Thirty characters, as long as the dialogs let a pack name be.
    const juce::String longest ("Evening Pads And Slow Textures");
    const juce::String failures[] = { LibraryLock::busyText, PresetWrites::packGoneText (longest), PresetWrites::noSuchPackText (longest),
                                      lockText, journalText };

    struct Dialog
    {
        const char* what;
        juce::Component& component;
        std::function<void (const juce::String&)> show;
        std::function<juce::Rectangle<float>()> area;
        const juce::Font& font;
        float titleRight;
    };
    const Dialog shown[] = {
        { "save", dialogs.save, [&] (const juce::String& t) { dialogs.save.failureText = t; }, [&] { return dialogs.save.failureArea(); },
          dialogs.save.font, 12.0f + PresetDialogFrame::titleWidth (dialogs.save.font.withExtraKerningFactor (0.02f), "SAVE YOUR PRESET") },
        { "edit", dialogs.edit, [&] (const juce::String& t) { dialogs.edit.failureText = t; }, [&] { return dialogs.edit.failureArea(); },
          dialogs.edit.font, 12.0f + PresetDialogFrame::titleWidth (dialogs.edit.font.withExtraKerningFactor (0.02f), "EDIT YOUR PRESET") },
        { "new pack", pack, [&] (const juce::String& t) { pack.showFailure (t); }, [&] { return pack.failureArea(); }, pack.font,
          37.0f + PresetDialogFrame::titleWidth (pack.font.withExtraKerningFactor (0.02f), "NEW PRESET PACK") },
    };

    // Design view beside a second sample and without, and the browser.
    for (const auto size : { juce::Point<int> (705, 296), juce::Point<int> (795, 296), juce::Point<int> (1047, 415) })
        for (const auto& d : shown)
        {
            SCOPED_TRACE (juce::String (d.what) + " at " + size.toString());
            d.component.setBounds (0, 0, size.x, size.y);
            const auto area = d.area();
            EXPECT_GT (area.getWidth(), 250.0f);
            EXPECT_GE (area.getX(), d.titleRight);
            EXPECT_LE (area.getBottom(), PresetDialogFrame::headerHeight (size.y));
            for (auto* child : d.component.getChildren())
                EXPECT_FALSE (child->isVisible() && child->getBounds().toFloat().intersects (area)) << child->getBounds().toString();

            for (const auto& text : failures)
            {
                const auto laid = PresetDialogFrame::layOutFailure (text, area, d.font);
                EXPECT_TRUE (laid.whole) << text;
                EXPECT_LE ((float) laid.lines.size() * laid.font.getHeight(), area.getHeight()) << text;
                EXPECT_TRUE (sayTheText (laid.lines, text));
                for (const auto& line : laid.lines)
                    EXPECT_LE (TextFitting::widthOf (laid.font, line), area.getWidth()) << line;
            }

            // Painted, in the warning red, where it was laid out and nowhere else.
            for (const int theme : { 0, 1 })
            {
                dialogs.theme.setTheme (theme);
                const auto red = ThemeColours::warning (theme == 1);
                const auto inside = area.getSmallestIntegerContainer();
                d.show ({});
                const auto before = redOutside (quenloft_test::renderComponent (d.component), inside, red);
                d.show (lockText);
                const auto image = quenloft_test::renderComponent (d.component);
                EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, inside, red, 40), 0.02) << theme;
                EXPECT_EQ (redOutside (image, inside, red), before) << theme;
                quenloft_test::saveSnapshot (image, "failure-" + juce::String (d.what).replace (" ", "-") + "-" + juce::String (size.x) + "-"
                                                        + (theme == 0 ? "dark" : "light"));
            }
            d.show ({});
        }
}

// The shortening the dialogs and the start's notices share: the fewest folders from the middle of
// each path named between quotes give way to one ellipsis, the start (the root or drive) and the
// end down to the file name stay; the text around the paths is kept as it is.
TEST (PresetDialogLayout, PathsGiveUpTheFewestFoldersFromTheirMiddle)
{
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const auto said = [] (const juce::String& path) { return "The file \"" + path + "\" cannot be read."; };
    const struct
    {
        const char* what;
        juce::String text;
        juce::String shown;   // what fits as long as the text is no longer than this
        juce::String expected;
        bool accepted;
    } cases[] = {
        { "fits: untouched", said ("/r/a1/a2/a3/a4/file.wav"), said ("/r/a1/a2/a3/a4/file.wav"), said ("/r/a1/a2/a3/a4/file.wav"), true },
        { "one folder", said ("/r/a1/a2/a3/a4/file.wav"), said ("/r/a1/E/a3/a4/file.wav"), said ("/r/a1/E/a3/a4/file.wav"), true },
        { "two folders", said ("/r/a1/a2/a3/a4/file.wav"), said ("/r/E/a3/a4/file.wav"), said ("/r/E/a3/a4/file.wav"), true },
        { "four folders, a name with blanks kept whole", said ("/r/a1/a2/a3/Sound Design 4/file one.wav"), said ("/E/Sound Design 4/file one.wav"),
          said ("/E/Sound Design 4/file one.wav"), true },
        { "every folder and still too long", said ("/r/a1/a2/a3/a4/file.wav"), "short", said ("/E/file.wav"), false },
        { "three folders of a drive's path", said ("C:\\Users\\a1\\a2\\a3\\x.wav"), said ("C:\\E\\a3\\x.wav"), said ("C:\\E\\a3\\x.wav"), true },
        { "two paths, each giving up as many", "Moved \"/r/a1/a2/a3/a.wav\" over \"/s/b1/b2/b3/b4/b.wav\".",
          "Moved \"/r/E/a2/a3/a.wav\" over \"/s/b1/E/b3/b4/b.wav\".", "Moved \"/r/E/a2/a3/a.wav\" over \"/s/b1/E/b3/b4/b.wav\".", true },
        { "no path: nothing to give up", "The pack \"Pads\" is gone.", "short", "The pack \"Pads\" is gone.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int longest = c.shown.replace ("E", ellipsis).length();
        int asked = 0;
        const auto shortened = PresetDialogFrame::shortenPaths (c.text, [&] (const juce::String& shown)
        {
            ++asked;
            return shown.length() <= longest;
        });
        EXPECT_EQ (shortened.text, c.expected.replace ("E", ellipsis));
        EXPECT_EQ (shortened.accepted, c.accepted);
        EXPECT_GE (asked, 1);
    }
}

// A failure that names a path needing several of its folders left out to fit the header (a presets
// folder nested deep, in the dialogs of the Design view) still shows its start and its file name,
// whole: the path is never cut off at its end.
TEST (PresetDialogLayout, APathThatNeedsSeveralFoldersLeftOutKeepsItsStartAndItsFileName)
{
    BothDialogs dialogs;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    const juce::Point<int> sizes[] = { { 705, 296 }, { 795, 296 } };

    // The lock's failure for a presets folder at root, with the path it names.
    const auto failureAt = [] (const juce::File& root)
    {
        const auto lockFile = root.getChildFile (LibraryLock::fileName);
        EXPECT_TRUE (root.createDirectory() && lockFile.createDirectory());
        const auto text = LibraryLock (root, LibraryLock::Wait::never).failure();
        EXPECT_TRUE (lockFile.deleteRecursively());
        return std::pair (text, lockFile.getFullPathName());
    };
    // Whether the text fits the header of either size as it is, nothing of it left out.
    const auto fitsAsItIs = [&] (const juce::String& text)
    {
        for (const auto size : sizes)
        {
            dialogs.save.setBounds (0, 0, size.x, size.y);
            const auto laid = PresetDialogFrame::layOutFailure (text, dialogs.save.failureArea(), dialogs.save.font);
            if (laid.whole && laid.lines.joinIntoString ({}).removeCharacters (" ") == text.removeCharacters (" "))
                return true;
        }
        return false;
    };
    // Whether leaving out any one folder of the path would be room enough.
    const auto oneFolderOutFits = [&] (const juce::String& text, const juce::String& path)
    {
        const auto parts = juce::StringArray::fromTokens (path, "/", {});
        for (int i = 1; i < parts.size() - 1; ++i)
        {
            auto without = parts;
            without.set (i, ellipsis);
            if (fitsAsItIs (text.replace (path, without.joinIntoString ("/"))))
                return true;
        }
        return false;
    };

    // The temporary folder's length and depth vary from one machine to the next: the presets folder
    // goes as deep as it takes for no single folder to make room, in either size.
    auto root = dialogs.model.presetFolder;
    juce::String text, path;
    std::tie (text, path) = failureAt (root);
    for (int depth = 1; fitsAsItIs (text) || oneFolderOutFits (text, path); ++depth)
    {
        ASSERT_LE (depth, 64) << path;
        root = root.getChildFile ("Sound Design Projects " + juce::String (depth));
        std::tie (text, path) = failureAt (root);
    }
    ASSERT_TRUE (text.contains ("\"" + path + "\"")) << text;
    const auto lockFile = juce::File (path);
    const int folders = juce::StringArray::fromTokens (path, "/", {}).size();

    for (const auto size : sizes)
    {
        SCOPED_TRACE (size.toString());
        dialogs.save.setBounds (0, 0, size.x, size.y);
        const auto area = dialogs.save.failureArea();
        const auto laid = PresetDialogFrame::layOutFailure (text, area, dialogs.save.font);
        EXPECT_TRUE (laid.whole);
        EXPECT_TRUE (sayTheText (laid.lines, text));
        EXPECT_LE ((float) laid.lines.size() * laid.font.getHeight(), area.getHeight());

        const auto shown = laid.lines.joinIntoString (" ");
        EXPECT_TRUE (shown.contains (ellipsis));
        EXPECT_TRUE (shown.removeCharacters (" ").contains (("/" + lockFile.getFileName() + "\"").removeCharacters (" ")));
        // Whole folders left out, more than one of them.
        const auto shownPath = shown.removeCharacters (" ").fromFirstOccurrenceOf ("\"/", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const int shownFolders = juce::StringArray::fromTokens ("/" + shownPath, "/", {}).size() - 1; // the ellipsis is no folder
        EXPECT_GE (folders - shownFolders, 2) << shownPath;

        // Painted where it was laid out, in the warning red.
        dialogs.save.failureText = text;
        const auto image = quenloft_test::renderComponent (dialogs.save);
        EXPECT_GT (quenloft_test::fractionOfPixelsNear (image, area.getSmallestIntegerContainer(), ThemeColours::warning (false), 40), 0.02);
        dialogs.save.failureText = {};
    }
}

TEST (SavePresetDialog, OpensPrefilledFromTheLastSave)
{
    struct Case
    {
        const char* what;
        juce::StringArray lastTags;
        juce::String lastSavePack;
        juce::StringArray tagsShown;
        juce::String packShown; // the combo box's text
        juce::String packSaved; // where a save would go
    };
    const Case cases[] = {
        { "first save: the first user pack", { "Misc" }, {}, { "Misc" }, "P", "P" },
        { "two tags, a pack in other letter case", { "Bass", "Pad" }, "q", { "Bass", "Pad" }, "Q", "Q" },
        { "a first empty tag selects none", { "", "Bass" }, "P", {}, "P", "P" },
        { "no tags", {}, "P", {}, "P", "P" },
        { "a vanished pack: nothing shown, the first pack kept", { "Misc" }, "Gone", { "Misc" }, "", "P" },
        { "factory is never offered", { "Misc" }, "factory", { "Misc" }, "", "P" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DialogRig rig;
        rig.model().lastTags = c.lastTags;
        rig.model().lastSavePack = c.lastSavePack;
        rig.model().lastPresetDesc = "Last words.";
        auto* d = rig.openSaveDialog();
        ASSERT_NE (d, nullptr);
        drainMessages();
        EXPECT_EQ (selectedTags (d->tagOptions), c.tagsShown);
        EXPECT_EQ (d->packSelector.comboBox.getText(), c.packShown);
        EXPECT_EQ (d->chosenPack(), c.packSaved);
        EXPECT_FALSE (d->packSelector.packs.empty());
        for (const auto& p : d->packSelector.packs)
            EXPECT_FALSE (p.equalsIgnoreCase ("factory"));
        EXPECT_EQ (d->descriptionEditor.getText(), "Last words.");
        EXPECT_TRUE (d->nameEditor.isEmpty());
        EXPECT_FALSE (d->saveButton.active);
        if (c.packShown.isNotEmpty() && c.lastSavePack.isNotEmpty())
        {
            EXPECT_EQ (rig.model().lastSavePack, c.packShown) << "the folder's letter case after the posted notice";
        }
    }
}

TEST (SavePresetDialog, CreatorOpensWithTheCachedAuthorElseTheLastLoadedOne)
{
    DialogRig rig;
    rig.model().lastAuthor = "Loaded Author";
    EXPECT_EQ (rig.openSaveDialog()->creatorEditor.getText(), "Loaded Author");
    rig.model().cacheAuthorName ("Me");
    EXPECT_EQ (rig.openSaveDialog()->creatorEditor.getText(), "Me");
}

TEST (SavePresetDialog, SavesTheSoundIntoTheChosenPackAndTheBarShowsItsName)
{
    DialogRig rig;
    rig.model().lastTags = {};
    auto* d = rig.openSaveDialog();
    choosePack (d->packSelector, "P");
    d->creatorEditor.setText ("Me");
    d->descriptionEditor.setText ("Warm and wide.");
    typeName (*d, "Warm Pad");
    ASSERT_TRUE (d->saveButton.active);

    pressButton (d->saveButton);
    EXPECT_FALSE (d->isVisible()) << "hidden at once";
    EXPECT_NE (rig.holder.child, nullptr) << "deleted only on a later turn";
    drainMessages();
    EXPECT_EQ (rig.holder.child, nullptr);
    EXPECT_EQ (rig.popupReports, (std::vector<bool> { true, false }));

    const auto state = JsonReader::readFile (rig.file ("P/Warm Pad.orrin"));
    ASSERT_TRUE (state.isObject());
    EXPECT_EQ (state.getProperty ("lastPresetName2", {}).toString(), "Warm Pad");
    EXPECT_EQ (PresetMetadata::toStringArray (state.getProperty ("lastTags", {})), juce::StringArray());
    const auto record = recordNamed (rig.file ("P/metadata.json"), "Warm Pad");
    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (record.getProperty ("pack", {}).toString(), "P");
    EXPECT_EQ (PresetMetadata::toStringArray (record.getProperty ("tags", {})), juce::StringArray ("Misc"));
    EXPECT_EQ (record.getProperty ("author", {}).toString(), "Me");
    EXPECT_EQ (record.getProperty ("description", {}).toString(), "Warm and wide.");
    EXPECT_EQ (rig.bar->presetSelection.presetName, "WARM PAD");
    EXPECT_EQ (rig.model().lastSavePack, "P");

    // The next dialog starts from this save.
    auto* next = rig.openSaveDialog();
    drainMessages();
    EXPECT_EQ (next->chosenPack(), "P");
    EXPECT_TRUE (selectedTags (next->tagOptions).isEmpty());
    EXPECT_EQ (next->descriptionEditor.getText(), "Warm and wide.");
}

TEST (SavePresetDialog, TheNameIsTrimmedAndInitIsRefused)
{
    struct Case
    {
        juce::String typed;
        bool refused;
        juce::String file;
    };
    const Case cases[] = { { " Init ", true, {} },       { "INIT", true, {} },           { "init", true, {} },
                           { "initial", false, "initial" }, { "my init", false, "my init" }, { "init2", false, "init2" },
                           { "  Lead  ", false, "Lead" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        DialogRig rig;
        rig.model().lastPresetName2 = "before";
        auto* d = rig.openSaveDialog();
        typeName (*d, c.typed);
        d->save();
        drainMessages();
        if (c.refused)
        {
            ASSERT_EQ (rig.holder.child.get(), d) << "the dialog stays";
            ASSERT_NE (d->initWarning, nullptr);
            EXPECT_TRUE (d->initWarning->isVisible());
            EXPECT_EQ (d->initWarning->getBounds(), d->getLocalBounds());
            EXPECT_EQ (rig.model().lastPresetName2, "before");
            EXPECT_EQ (rig.file ("P").findChildFiles (juce::File::findFiles, false, "*.orrin").size(), 1);
            EXPECT_FALSE (rig.file ("P/" + c.typed.trim() + ".orrin").exists());

            // A press anywhere dismisses it: hidden at once, gone a turn later.
            d->initWarning->mouseDown (quenloft_test::mouseEventAt (*d->initWarning, { 3.0f, 3.0f }));
            EXPECT_FALSE (d->initWarning->isVisible());
            drainMessages();
            EXPECT_EQ (d->initWarning, nullptr);
            EXPECT_EQ (d->nameEditor.getText(), c.typed);
        }
        else
        {
            EXPECT_EQ (rig.holder.child, nullptr);
            EXPECT_TRUE (rig.file ("P/" + c.file + ".orrin").existsAsFile());
        }
    }
}

TEST (SavePresetDialog, BlankNamesAndMissingPacksLeaveSaveInactive)
{
    {
        DialogRig rig;
        auto* d = rig.openSaveDialog();
        typeName (*d, "   ");
        EXPECT_FALSE (d->saveButton.active);
        d->save();
        drainMessages();
        EXPECT_EQ (rig.holder.child.get(), d);
        EXPECT_FALSE (rig.file ("P/.orrin").exists());
        typeName (*d, "x");
        EXPECT_TRUE (d->saveButton.active);
        typeName (*d, "");
        EXPECT_FALSE (d->saveButton.active);
    }
    {
        DialogRig rig (1, false);
        auto* d = rig.openSaveDialog();
        EXPECT_TRUE (d->packSelector.packs.empty());
        typeName (*d, "Lonely");
        EXPECT_FALSE (d->saveButton.active) << "no pack chosen";
        d->saveButton.active = true; // even if something forced it on
        d->save();
        drainMessages();
        EXPECT_EQ (rig.holder.child.get(), d);
        EXPECT_FALSE (rig.model().lastPresetName2 == "Lonely");
    }
}

TEST (SavePresetDialog, AnExistingPresetIsReplacedOnlyAfterContinue)
{
    DialogRig rig;
    const auto target = rig.file ("P/A.orrin");
    const auto before = target.loadFileAsString();
    auto* d = rig.openSaveDialog();
    choosePack (d->packSelector, "P");
    d->descriptionEditor.setText ("New words.");
    typeName (*d, "A");
    d->save();
    ASSERT_NE (d->overwritePrompt, nullptr);
    auto& question = *d->overwritePrompt;
    EXPECT_TRUE (question.isVisible());
    EXPECT_EQ (rig.model().lastPresetDesc, "New words.") << "remembered whatever the answer";

    // The invisible buttons lie over the card's pills: the card is centred, halves truncated.
    const int x = (d->getWidth() - 273) / 2, y = (d->getHeight() - 202) / 2;
    EXPECT_EQ (question.cancelButton.getBounds(), juce::Rectangle<int> (x + 40, y + 130, 60, 30));
    EXPECT_EQ (question.continueButton.getBounds(), juce::Rectangle<int> (x + 110, y + 130, 120, 30));
    // The veil beside them takes the press and does nothing.
    question.mouseDown (quenloft_test::mouseEventAt (question, { 2.0f, 2.0f }));
    EXPECT_TRUE (question.isVisible());

    pressButton (question.cancelButton);
    EXPECT_FALSE (question.isVisible());
    drainMessages();
    EXPECT_EQ (d->overwritePrompt, nullptr);
    EXPECT_EQ (rig.holder.child.get(), d) << "Cancel keeps the dialog";
    EXPECT_EQ (d->nameEditor.getText(), "A");
    EXPECT_EQ (target.loadFileAsString(), before);

    d->save();
    ASSERT_NE (d->overwritePrompt, nullptr);
    pressButton (d->overwritePrompt->continueButton);
    drainMessages();
    EXPECT_EQ (rig.holder.child, nullptr);
    EXPECT_EQ (JsonReader::readFile (target).getProperty ("lastPresetDesc", {}).toString(), "New words.");

    // The same name in another pack is no conflict.
    auto* other = rig.openSaveDialog();
    choosePack (other->packSelector, "Q");
    typeName (*other, "A");
    other->save();
    EXPECT_EQ (other->overwritePrompt, nullptr);
    drainMessages();
    EXPECT_TRUE (rig.file ("Q/A.orrin").existsAsFile());
}

TEST (SavePresetDialog, AFailedWriteKeepsTheDialogOpen)
{
    DialogRig rig;
    auto* d = rig.openSaveDialog();
    choosePack (d->packSelector, "Q");
    typeName (*d, "Nowhere");
    // Another copy renamed the pack after the dialog listed it: the save makes no pack.
    ASSERT_TRUE (rig.file ("Q").moveFileTo (rig.file ("Q Two")));
    d->save();
    drainMessages();
    EXPECT_EQ (rig.holder.child.get(), d);
    EXPECT_TRUE (d->isVisible());
    EXPECT_EQ (rig.popupReports, (std::vector<bool> { true }));
    EXPECT_NE (rig.bar->presetSelection.presetName, "NOWHERE");
    EXPECT_FALSE (rig.file ("Q").exists());
    EXPECT_FALSE (rig.file ("Q Two/Nowhere.orrin").exists());
    // The dialog says what failed, in its header, and offers the packs that are there.
    EXPECT_EQ (d->failureText, "The pack \"Q\" is no longer there: another copy of Quenloft may have renamed or deleted it.");
    EXPECT_TRUE (showsWarningLine (*d));
    EXPECT_EQ (d->packSelector.packs, (std::vector<juce::String> { "P", "Q Two" }));
    EXPECT_EQ (d->chosenPack(), "");
    EXPECT_FALSE (d->saveButton.active);

    // Replacing a preset whose pack records are read-only: both files stay as they were.
    const auto preset = rig.file ("P/A.orrin"), records = rig.file ("P/metadata.json");
    const auto presetBefore = preset.loadFileAsString(), recordsBefore = records.loadFileAsString();
    ASSERT_TRUE (records.setReadOnly (true));
    choosePack (d->packSelector, "P");
    typeName (*d, "A");
    d->save();
    ASSERT_NE (d->overwritePrompt, nullptr);
    d->overwritePrompt->onAnswer (true);
    drainMessages();
    EXPECT_TRUE (d->isVisible());
    EXPECT_EQ (d->failureText, "The pack's records cannot be written: the file \"metadata.json\" is marked read-only.");
    EXPECT_EQ (preset.loadFileAsString(), presetBefore);
    EXPECT_EQ (records.loadFileAsString(), recordsBefore);
    records.setReadOnly (false);

    // The next attempt starts with no failure shown.
    choosePack (d->packSelector, "P");
    typeName (*d, "Elsewhere");
    d->save();
    // Saved: the dialog hides at once and goes with the posted close.
    EXPECT_TRUE (d->failureText.isEmpty());
    EXPECT_FALSE (d->isVisible());
    drainMessages();
    EXPECT_EQ (rig.holder.child, nullptr);
}

// A failed save says its cause in the header. The line stays while a new pack cannot be made,
// and goes once NEW PACK has made one: the save it told of is no longer what SAVE will do.
TEST (SavePresetDialog, AFailureLineGoesOnceANewPackIsMade)
{
    DialogRig rig;
    auto* d = rig.openSaveDialog();
    choosePack (d->packSelector, "Q");
    typeName (*d, "Night");
    {
        const librarytest::ReadOnlyFolder readOnly (rig.file ("Q"), rig.model().presetFolder);
        if (! readOnly.refuses())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        d->save();
    }
    drainMessages();
    const juce::String saveFailure ("The preset file cannot be written: the pack folder \"Q\" cannot be written.");
    ASSERT_EQ (d->failureText, saveFailure);
    EXPECT_TRUE (showsWarningLine (*d));
    EXPECT_FALSE (rig.file ("Q/Night.orrin").exists());

    auto& newPack = d->savePackComponent;
    const auto create = [&] (const juce::String& name)
    {
        d->packSelector.comboBox.setSelectedId (PackSelector::newPackId, juce::sendNotificationSync);
        EXPECT_TRUE (newPack.isVisible());
        newPack.packNameEditor.setText (name, true);
        drainMessages();
        newPack.createButton.triggerClick();
        drainMessages();
    };

    // A file where the pack's folder would go: the new-pack dialog says so, the header keeps the
    // save's failure.
    rig.file ("Drones").replaceWithText ("in the way");
    create ("Drones");
    EXPECT_TRUE (newPack.isVisible());
    EXPECT_EQ (newPack.failureText, "The pack folder cannot be created.");
    EXPECT_EQ (d->failureText, saveFailure);
    pressButton (newPack.cancelButton);

    create ("Night Pads");
    EXPECT_FALSE (newPack.isVisible());
    EXPECT_TRUE (newPack.failureText.isEmpty());
    EXPECT_EQ (d->chosenPack(), "Night Pads");
    EXPECT_TRUE (d->failureText.isEmpty());
    EXPECT_FALSE (showsWarningLine (*d));

    d->save();
    drainMessages();
    EXPECT_TRUE (rig.file ("Night Pads/Night.orrin").existsAsFile());
    EXPECT_EQ (rig.holder.child, nullptr);
}

TEST (SavePresetDialog, PackChoicesAndNewPacksAreRememberedEvenOnCancel)
{
    DialogRig rig;
    auto* d = rig.openSaveDialog();
    choosePack (d->packSelector, "Q");
    EXPECT_EQ (rig.model().lastSavePack, "Q");

    d->packSelector.comboBox.setSelectedId (PackSelector::newPackId, juce::sendNotificationSync);
    EXPECT_TRUE (d->savePackComponent.isVisible());
    // The new-pack dialog makes its pack under the trimmed name, hides itself and hands it over.
    d->savePackComponent.packNameEditor.setText ("  New ", true);
    drainMessages();
    d->savePackComponent.createButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (rig.file ("New").isDirectory());
    EXPECT_FALSE (d->savePackComponent.isVisible());
    EXPECT_EQ (d->chosenPack(), "New");
    EXPECT_EQ (rig.model().lastSavePack, "New");

    pressButton (d->cancelButton);
    EXPECT_FALSE (d->isVisible());
    drainMessages();
    EXPECT_EQ (rig.holder.child, nullptr);
    EXPECT_EQ (rig.model().lastSavePack, "New");
    EXPECT_EQ (rig.openSaveDialog()->chosenPack(), "New");
}

TEST (SaveDialogOpening, TheSaveButtonTakesOverTheHost)
{
    struct Case
    {
        const char* what;
        int view;
        bool browserFirst;
        std::vector<int> views;
        std::vector<bool> reports;
    };
    const Case cases[] = {
        { "FX: Design first", 2, false, { 1 }, { true } },
        { "Play stays", 0, false, {}, { true } },
        { "a shown browser is replaced", 1, true, {}, { true, true } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DialogRig rig (c.view);
        if (c.browserFirst)
            rig.holder.setChild (std::make_unique<juce::Component>());
        auto* d = rig.openSaveDialog();
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->getBounds(), rig.holder.getLocalBounds());
        EXPECT_EQ (rig.views, c.views);
        EXPECT_EQ (rig.popupReports, c.reports);
        if (c.view == 2)
        {
            EXPECT_EQ (rig.bar->viewToggles.selectedIndex, 1);
        }
    }

    // A second click discards the typed text for a fresh dialog.
    DialogRig rig;
    auto* first = rig.openSaveDialog();
    first->nameEditor.setText ("typed");
    auto* second = rig.openSaveDialog();
    EXPECT_NE (second, nullptr);
    EXPECT_TRUE (second->nameEditor.isEmpty());
}

TEST (SaveDialogOpening, APostedCloseTouchesOnlyItsOwnDialogAndALivingBar)
{
    {
        // A browser opened before the posted close runs survives it.
        DialogRig rig;
        auto* d = rig.openSaveDialog();
        pressButton (d->cancelButton);
        auto browser = std::make_unique<juce::Component>();
        auto* kept = browser.get();
        rig.holder.setChild (std::move (browser));
        drainMessages();
        EXPECT_EQ (rig.holder.child.get(), kept);
    }
    {
        // The bar goes before the posted close runs.
        DialogRig rig;
        auto* d = rig.openSaveDialog();
        pressButton (d->cancelButton);
        rig.bar.reset();
        drainMessages();
        EXPECT_NE (rig.holder.child, nullptr);
    }
    {
        // The dialog goes (the host is emptied) before its posted close and overlay deletion run.
        DialogRig rig;
        auto* d = rig.openSaveDialog();
        typeName (*d, "init");
        d->save();
        d->initWarning->mouseDown (quenloft_test::mouseEventAt (*d->initWarning, { 1.0f, 1.0f }));
        pressButton (d->cancelButton);
        rig.holder.closeChild();
        drainMessages();
        EXPECT_EQ (rig.holder.child, nullptr);
    }
}
