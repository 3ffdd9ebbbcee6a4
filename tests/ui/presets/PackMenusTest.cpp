/*
 * Tests for the preset browser's context menus and the popups they lead to: where a menu opens,
 * which rows get one, and the preset and pack deletions, pack edits and archive imports behind
 * them. The fixture builds a small library on disk, rebuilds the model's pack lists from it and
 * shows a browser on that model. Each test calls a PackMenus entry point or the model, which fills
 * one of the browser's popup slots. It then clicks a button, drains the message queue and checks
 * the disk, the model and the captured alerts. Faults are planted as scoped objects and released
 * before the checks, so each case starts from a writable library.
 */
#include "files/ImageReader.h"
#include "library/FactoryContent.h"
#include "files/HostileFiles.h"
#include "library/PackImages.h"
#include "library/PackTestSupport.h"
#include "library/PresetWriteTestSupport.h"
#include "library/ReadOnlyFolder.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/presets/ConfirmDeletePopup.h"
#include "ui/presets/EditPackComponent.h"
#include "ui/presets/OverwritePackComponent.h"
#include "ui/presets/PackMenus.h"
#include "ui/presets/ThreeOptionPopup.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// Encodes a width x height image filled with one colour as PNG bytes; tests use the size (4 x 4 by
// default, 8 x 2 for the picked picture) to tell pictures apart.
juce::MemoryBlock pngOf (juce::Colour colour, int width = 4, int height = 4)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryBlock block;
    // The stream writes into the external block from its start rather than appending to it.
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // Flushing trims the block to the bytes written, so the returned block holds just the PNG.
    out.flush();
    return block;
}

// Reads a whole file so the thumbnail tests can compare files byte for byte.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// The processor's preset model on a temporary library: the factory pack, "Pads" with "Warm" and
// "Cold", "Keys" with "Warm Keys", and "Bass" with a thumbnail and a creator.
class PackMenusTest : public ::testing::Test
{
protected:
    // Every added pack gets copies of the factory init preset, a metadata.json record for each,
    // and the same pack record whose first entry names the author "Ann". Only "Bass" gets a
    // thumbnail, in the settings folder's thumbs directory under the pack's name.
    PackMenusTest()
    {
        // The factory pack must exist first, because its init.orrin is the file copied into every
        // other pack.
        FactoryContent::installIfMissing (model.presetFolder, model.settingsFolder);
        const auto init = model.presetFolder.getChildFile ("factory").getChildFile ("init.orrin");
        const auto addPack = [&] (const juce::String& pack, const juce::StringArray& presets)
        {
            const auto folder = model.presetFolder.getChildFile (pack);
            folder.createDirectory();
            juce::StringArray records;
            for (const auto& name : presets)
            {
                init.copyFileTo (folder.getChildFile (name + ".orrin"));
                // Each record names its own pack, so the pack's presets are listed under it.
                records.add (R"({"name": ")" + name + R"(", "author": "", "pack": ")" + pack + R"(", "description": "", "tags": ["Pad"]})");
            }
            folder.getChildFile ("metadata.json").replaceWithText ("[" + records.joinIntoString (", ") + "]");
            // The author sits in the first record of the array;
            // TheStoredCreatorIsTheFirstRecordsAuthor shows that other shapes give no creator.
            folder.getChildFile ("metadataPack.json").replaceWithText (R"([{"author": "Ann"},  {"plugin":"grain"}])");
            return folder;
        };
        addPack ("Pads", { "Warm", "Cold" });
        addPack ("Keys", { "Warm Keys" });
        addPack ("Bass", { "Sub" });
        thumbs().createDirectory();
        const auto png = pngOf (juce::Colours::red);
        thumbs().getChildFile ("Bass.png").replaceWithData (png.getData(), png.getSize());

        // Both lists are emptied before initializePacks so they hold just what it reads from the
        // folders made above, and no entries from earlier.
        model.packs.clear();
        model.packFolders.clear();
        model.initializePacks (model.presetFolder);
        model.updateSiblings();
        // Marks "Warm" in "Pads" as the loaded preset; the deletion tests check that this stays
        // unchanged when another preset goes.
        model.lastPresetPackNName = "Pads/Warm.orrin";

        browser = std::make_unique<PresetSelectionComponent> (model, rig.source);
        // The 1047 x 415 size is the one the expected menu and popup bounds below are worked out
        // against.
        browser->setBounds (0, 0, 1047, 415);
        browser->setVisible (true);
    }

    juce::File thumbs() const { return model.settingsFolder.getChildFile ("thumbs"); }
    juce::File pack (const juce::String& name) const { return model.presetFolder.getChildFile (name); }

    // Names of the selected rows in list order; "All" alone means no pack filter.
    juce::StringArray selectedPacks() const
    {
        juce::StringArray names;
        for (const auto& entry : model.packs)
            if (entry.selected)
                names.add (entry.name);
        return names;
    }

    // Each accessor gives nullptr when its slot is empty or holds another type, so tests can
    // assert that a popup is open or closed.
    ThreeOptionPopup* menu() const { return dynamic_cast<ThreeOptionPopup*> (browser->contextPopup.get()); }
    ConfirmDeletePopup* confirmation() const { return dynamic_cast<ConfirmDeletePopup*> (browser->confirmPopup.get()); }
    EditPackComponent* editDialog() const { return dynamic_cast<EditPackComponent*> (browser->editPackDialog.get()); }

    // The harness is declared before the model reference that points into it, and the browser is
    // declared last. The browser is therefore destroyed first, before the model and the rig it was
    // built with.
    ProcessorHarness harness { 48000.0, 512 };
    PresetBrowserModel& model = harness->presetBrowserModel;
    ThemeRig rig;
    std::unique_ptr<PresetSelectionComponent> browser;
};
} // namespace

// The cases fit a menu 200 pixels wide. At pointer (1000, 400) the left edge is 1047 - 200 = 847
// and the top is 415 - 94 - 1 = 320, or 415 - 140 - 1 = 274 for the taller menu. A pointer left of
// or above the browser starts the menu at 0.
TEST (PackMenus, OpenAtThePointerInsideTheBrowser)
{
    struct Case
    {
        juce::Point<int> pointer;
        int height;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { { 100, 50 }, 94, { 100, 50, 200, 94 } },
        { { 1000, 400 }, 94, { 847, 320, 200, 94 } },   // one pixel above the bottom edge
        { { 1000, 400 }, 140, { 847, 274, 200, 140 } },
        { { -5, -1 }, 140, { 0, 0, 200, 140 } },
    };
    // The pointer's text is streamed into the failure message so a failing case can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ (PackMenus::menuBounds (c.pointer, 1047, 415, c.height), c.expected) << c.pointer.toString();

    // A browser narrower than a menu gives a negative left edge, which is harmless.
    EXPECT_EQ (PackMenus::menuBounds ({ 10, 10 }, 150, 415, 94).getX(), -50);

    // Presets named init in any case get no menu, while a longer name that starts with it does.
    for (const auto* name : { "init", "INIT", "Init" })
        EXPECT_FALSE (PackMenus::offersPresetMenu (name)) << name;
    EXPECT_TRUE (PackMenus::offersPresetMenu ("init2"));
    // The pack check is case-sensitive: only the exact names "All" and "factory" are refused.
    for (const auto* name : { "All", "factory" })
        EXPECT_FALSE (PackMenus::offersPackMenu (name)) << name;
    for (const auto* name : { "Factory", "all", "Pads" })
        EXPECT_TRUE (PackMenus::offersPackMenu (name)) << name;
}

TEST_F (PackMenusTest, PresetAndPackMenusShowTheirRows)
{
    // A preset menu is 94 tall. Its first option is hidden and the other two split the height into
    // two 47-pixel rows.
    PackMenus::openPresetMenu (*browser, "Warm", "Pads", { 1000, 400 });
    ASSERT_NE (menu(), nullptr);
    EXPECT_EQ (menu()->getBounds(), juce::Rectangle<int> (847, 320, 200, 94));
    EXPECT_FALSE (menu()->optionButtons[0]->isVisible());
    EXPECT_EQ (menu()->optionButtons[1]->getBounds(), juce::Rectangle<int> (0, 0, 200, 47));
    EXPECT_EQ (menu()->optionButtons[2]->getBounds(), juce::Rectangle<int> (0, 47, 200, 47));
    EXPECT_EQ (ThreeOptionPopup::label (1, false), "EDIT PRESET");
    EXPECT_EQ (ThreeOptionPopup::label (2, false), "DELETE PRESET");

    // "init" leaves the open menu as it is; another row replaces it.
    auto* first = menu();
    // A refused name leaves the current menu in place rather than closing it, so the pointer stays
    // the same.
    PackMenus::openPresetMenu (*browser, "INIT", "factory", { 10, 10 });
    EXPECT_EQ (menu(), first);
    PackMenus::openPackMenu (*browser, "Pads", { 20, 30 });
    ASSERT_NE (menu(), nullptr);
    EXPECT_NE (menu(), first);
    EXPECT_EQ (menu()->getBounds(), juce::Rectangle<int> (20, 30, 200, 140));
    // The pack menu's three rows are 46 tall each, so 138 of its 140 pixels are covered.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (menu()->optionButtons[i]->getBounds(), juce::Rectangle<int> (0, 46 * i, 200, 46)) << i;
    EXPECT_EQ (ThreeOptionPopup::label (0, true), "EDIT PACK");
    EXPECT_EQ (ThreeOptionPopup::label (1, true), "EXPORT PACK");
    EXPECT_EQ (ThreeOptionPopup::label (2, true), "DELETE PACK");

    const auto image = renderComponent (*menu());
    // More than half the pixels in the sampled area must be within 2 of the theme's colour 46.
    EXPECT_GT (fractionOfPixelsNear (image, { 20, 50, 150, 40 }, rig.source.colour (46), 2), 0.5);

    // Choosing an option closes the menu from inside its own click.
    menu()->optionButtons[2]->triggerClick();
    // Draining the queue runs the work the click posted, after which the menu slot is empty and
    // the delete confirmation has opened.
    drainMessages();
    EXPECT_EQ (browser->contextPopup, nullptr);
    ASSERT_NE (confirmation(), nullptr);
    EXPECT_TRUE (confirmation()->isPack);
}

TEST_F (PackMenusTest, PresetDeletionAsksAndKeepsThePackFilter)
{
    // Narrowing the list to one pack gives a filter that the deletion must leave as it is.
    browser->togglePack ("Pads");
    const auto filter = selectedPacks();
    ASSERT_FALSE (filter.contains ("All"));

    PackMenus::openPresetMenu (*browser, "Cold", "Pads", { 10, 10 });
    menu()->optionButtons[2]->triggerClick();
    drainMessages();
    ASSERT_NE (confirmation(), nullptr);
    EXPECT_FALSE (confirmation()->isPack);
    // The confirmation covers the whole browser.
    EXPECT_EQ (confirmation()->getBounds(), browser->getLocalBounds());
    // The 224 x 120 message centred; the row under its pills split in two.
    EXPECT_EQ (confirmation()->answerButtons[0]->getBounds(), juce::Rectangle<int> (427, 219, 96, 48));
    EXPECT_EQ (confirmation()->answerButtons[1]->getBounds(), juce::Rectangle<int> (523, 219, 96, 48));

    // Answer 0 declines, so the prompt closes and the preset stays on disk.
    confirmation()->answerButtons[0]->triggerClick();
    drainMessages();
    EXPECT_EQ (browser->confirmPopup, nullptr);
    EXPECT_TRUE (pack ("Pads").getChildFile ("Cold.orrin").existsAsFile());

    // Opens the confirmation directly, without going through the menu.
    PackMenus::openPresetDeletion (*browser, "Cold", "Pads");
    // Focus is placed in the search field so the test can show that confirming a deletion takes it
    // away.
    browser->searchField.grabKeyboardFocus();
    confirmation()->answerButtons[1]->triggerClick();
    drainMessages();
    EXPECT_EQ (browser->confirmPopup, nullptr);
    EXPECT_FALSE (pack ("Pads").getChildFile ("Cold.orrin").exists());
    EXPECT_FALSE (pack ("Pads").getChildFile ("metadata.json").loadFileAsString().contains ("Cold"));
    EXPECT_EQ (selectedPacks(), filter);
    // With "Pads" as the filter only "Warm" is still listed once "Cold" is gone.
    EXPECT_EQ (model.getPresetsWithPack().size(), 1u);
    EXPECT_FALSE (browser->searchField.hasKeyboardFocus (true));
    // The loaded preset stays as it was.
    EXPECT_EQ (model.lastPresetPackNName, "Pads/Warm.orrin");
}

TEST_F (PackMenusTest, APresetDeletionThatFailsKeepsThePresetAndSaysWhy)
{
    std::vector<std::pair<juce::String, juce::String>> alerts;
    // Alerts are captured as title and message pairs instead of being shown.
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    // "Cold" is listed among the favourites, so deleting it also has to rewrite that file, which
    // the first case makes impossible.
    const auto favourites = model.favouritesFile;
    const juce::String favouritesText (R"(["Pads/Cold", "Keys/Warm Keys"])");
    favourites.replaceWithText (favouritesText);
    const auto preset = pack ("Pads").getChildFile ("Cold.orrin");
    const auto records = pack ("Pads").getChildFile ("metadata.json");
    const auto recordsText = records.loadFileAsString();

    struct Case
    {
        const char* what;
        std::function<std::shared_ptr<void>()> plant;
        const char* reason;
    };
    // Each plant returns an object whose lifetime holds the fault; cases that change only a flag
    // or the filter return nullptr.
    const Case cases[] = {
        { "the favourites file cannot be replaced",
          [&] { favourites.setReadOnly (true); return nullptr; },
          "The favourites cannot be written: the file \"favsCache.json\" is marked read-only." },
        // Nothing in the pack folder can be changed, for a reason the system does not give.
        { "a change in the pack folder fails",
          [&] { return std::make_shared<librarytest::PlantedFault> ([&] (const juce::File& f) { return f.isAChildOf (pack ("Pads")); }); },
          "The preset \"Cold\" cannot be deleted." },
        // The system refuses the folder to the user: the alert says so.
        { "the pack folder is read-only",
          [&] { return std::make_shared<librarytest::ReadOnlyFolder> (pack ("Pads"), model.presetFolder); },
          "The preset \"Cold\" cannot be deleted: the pack folder \"Pads\" cannot be written." },
        // The list changed under the prompt: the pack is no longer shown.
        { "the preset is no longer listed",
          [&] { browser->togglePack ("Keys"); return nullptr; },
          "The preset \"Cold\" is no longer there." },
    };
    // For each case the failure must leave the preset file, the pack records, the favourites, the
    // filter and the listing exactly as they were, and raise a single "Preset Not Deleted" alert.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();
        PackMenus::openPresetDeletion (*browser, "Cold", "Pads");
        // The fault is planted after the prompt opens, so opening it succeeds and only the
        // confirmed deletion meets the fault.
        auto fault = c.plant();
        // The filter and listing are taken after planting, so the last case's own toggle to "Keys"
        // is part of the baseline.
        const auto filter = selectedPacks();
        const auto listed = model.getPresetsWithPack();
        confirmation()->answerButtons[1]->triggerClick();
        drainMessages();
        // The read-only flag and the planted fault are removed before the checks, so later cases
        // and the fixture's cleanup can write again.
        favourites.setReadOnly (false);
        fault.reset();

        EXPECT_EQ (browser->confirmPopup, nullptr);
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0], std::make_pair (juce::String ("Preset Not Deleted"), juce::String (c.reason)));
        EXPECT_TRUE (preset.existsAsFile());
        EXPECT_EQ (records.loadFileAsString(), recordsText);
        EXPECT_EQ (favourites.loadFileAsString(), favouritesText);
        // The browser shows what it showed.
        EXPECT_EQ (selectedPacks(), filter);
        EXPECT_EQ (model.getPresetsWithPack(), listed);
    }
}

// Another copy renamed "Pads" after the browser read the library. Choosing its row, deleting it
// or starring one of its presets finds it gone on the disk: the row goes and the browser lists
// what is there, "Pads Two" with its presets.
TEST_F (PackMenusTest, APackAnotherCopyRenamedLeavesTheBrowserAtItsFirstUse)
{
    std::vector<std::pair<juce::String, juce::String>> alerts;
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    // Pack rows have an empty pack and are named alone; preset rows are named pack/name, which
    // tells "Pads/Cold" from "Pads Two/Cold".
    const auto rowNames = [] (const MultiSelectComponent& list)
    {
        juce::StringArray names;
        for (const auto& row : list.rows)
            names.add (row->pack.isEmpty() ? row->name : row->pack + "/" + row->name);
        return names;
    };
    const juce::String gone ("The pack \"Pads\" is no longer there: another copy of Quenloft may have renamed or deleted it.");

    struct Case
    {
        const char* what;
        std::function<void()> use;
        juce::StringArray alert; // title and text; empty when none is shown
    };
    // Choosing the row raises no alert. Deleting and starring each raise one, and the two messages
    // differ.
    const Case cases[] = {
        { "choosing its row", [&] { browser->togglePack ("Pads"); }, {} },
        { "deleting it",
          [&]
          {
              PackMenus::openPackDeletion (*browser, "Pads");
              confirmation()->answerButtons[1]->triggerClick();
          },
          { "Pack Not Deleted", "The pack \"Pads\" is no longer there." } },
        { "starring a preset of it",
          [&]
          {
              for (auto& row : browser->presetsList.rows)
                  if (row->name == "Cold")
                      row->starButton.triggerClick();
          },
          { "Favourite Not Changed", gone } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();
        // Each case starts from the pack under its old name, listed.
        if (pack ("Pads Two").isDirectory())
        {
            // The previous case left the pack under its new name; moving it back restores the
            // starting layout.
            ASSERT_TRUE (pack ("Pads Two").moveFileTo (pack ("Pads")));
        }
        // The browser must list "Pads" before the rename, so that the next step renames a pack it
        // still shows.
        model.rereadLibrary();
        ASSERT_TRUE (rowNames (browser->packsList).contains ("Pads"));
        // The rename happens on disk only, behind the model's back.
        ASSERT_TRUE (pack ("Pads").moveFileTo (pack ("Pads Two")));
        // The snapshot is compared afterwards to show that the stale action wrote nothing in the
        // presets folder.
        const auto before = packtest::snapshot (model.presetFolder);

        c.use();
        drainMessages();

        EXPECT_EQ (packtest::snapshot (model.presetFolder), before);
        // The rows are rebuilt from the disk, and the filter falls back to "All" because the
        // selected pack no longer exists.
        EXPECT_EQ (rowNames (browser->packsList), (juce::StringArray { "All", "factory", "Bass", "Keys", "Pads Two" }));
        EXPECT_TRUE (rowNames (browser->presetsList).contains ("Pads Two/Cold"));
        EXPECT_FALSE (rowNames (browser->presetsList).contains ("Pads/Cold"));
        EXPECT_EQ (selectedPacks(), juce::StringArray ("All"));
        std::vector<std::pair<juce::String, juce::String>> expected;
        if (! c.alert.isEmpty())
            expected.emplace_back (c.alert[0], c.alert[1]);
        EXPECT_EQ (alerts, expected);
    }
}

TEST_F (PackMenusTest, AnAnswerAfterTheBrowserClosedIsDropped)
{
    // The answer is clicked, but the browser is destroyed before the queue runs. The deletion
    // therefore happens on the queue, and the pack surviving shows it was dropped.
    PackMenus::openPackDeletion (*browser, "Pads");
    confirmation()->answerButtons[1]->triggerClick();
    browser.reset();
    drainMessages();
    EXPECT_TRUE (pack ("Pads").isDirectory());
}

TEST_F (PackMenusTest, PackDeletionRemovesThePackAndLoadsInit)
{
    juce::Array<juce::File> loaded;
    model.loadHook = [&loaded] (juce::File file) { loaded.add (file); };
    browser->togglePack ("Bass");
    PackMenus::openPackDeletion (*browser, "Bass");
    // Answer 0 declines: the prompt closes and the pack, selected as the filter, stays on disk.
    PackMenus::finishPackDeletion (*browser, "Bass", 0);
    EXPECT_EQ (browser->confirmPopup, nullptr);
    EXPECT_TRUE (pack ("Bass").isDirectory());

    for (const auto* name : { "Bass", "Keys" }) // with and without a thumbnail
    {
        // Answer 1 deletes the folder, removes any thumbnail and drops the name from the pack
        // list. It resets the filter to "All" and loads the factory init preset through the load
        // hook.
        PackMenus::openPackDeletion (*browser, name);
        PackMenus::finishPackDeletion (*browser, name, 1);
        EXPECT_FALSE (pack (name).exists()) << name;
        EXPECT_FALSE (thumbs().getChildFile (juce::String (name) + ".png").exists()) << name;
        EXPECT_FALSE (model.getPacksStrings().contains (name)) << name;
        EXPECT_EQ (selectedPacks(), juce::StringArray ("All")) << name;
        ASSERT_FALSE (loaded.isEmpty()) << name;
        EXPECT_EQ (loaded.getLast(), pack ("factory").getChildFile ("init.orrin")) << name;
        loaded.clear();
        EXPECT_EQ (browser->confirmPopup, nullptr);
    }

    // A crafted row name reaches nothing outside the presets root.
    std::vector<std::pair<juce::String, juce::String>> alerts;
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    const auto outside = model.presetFolder.getSiblingFile ("Outside");
    outside.createDirectory();
    // A name that climbs out of the presets root leaves the outside folder in place and raises one
    // alert instead.
    PackMenus::finishPackDeletion (*browser, "../Outside", 1);
    EXPECT_TRUE (outside.isDirectory());
    EXPECT_EQ (alerts.size(), 1u);
}

TEST_F (PackMenusTest, APackDeletionThatFailsKeepsThePackAndSaysWhy)
{
    std::vector<std::pair<juce::String, juce::String>> alerts;
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    juce::Array<juce::File> loaded;
    model.loadHook = [&loaded] (juce::File file) { loaded.add (file); };
    // The favourites, the last thing the deletion changes, cannot be written.
    const auto favourites = model.favouritesFile;
    favourites.replaceWithText (R"(["Bass/Sub", "Pads/Warm"])");
    // The read-only favourites file makes the deletion fail after its earlier steps have been
    // carried out, so those steps must be undone.
    ASSERT_TRUE (favourites.setReadOnly (true));
    browser->togglePack ("Bass");

    PackMenus::openPackDeletion (*browser, "Bass");
    // The failure must undo everything: the preset and thumbnail come back, no "_temp_" folder is
    // left in the presets folder, the favourites text is unchanged and no preset is loaded.
    confirmation()->answerButtons[1]->triggerClick();
    drainMessages();
    favourites.setReadOnly (false);

    EXPECT_EQ (browser->confirmPopup, nullptr);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], std::make_pair (juce::String ("Pack Not Deleted"),
                                          juce::String ("The favourites cannot be written: the file \"favsCache.json\" is marked read-only.")));
    EXPECT_TRUE (pack ("Bass").getChildFile ("Sub.orrin").existsAsFile());
    EXPECT_TRUE (thumbs().getChildFile ("Bass.png").existsAsFile());
    EXPECT_FALSE (model.presetFolder.getChildFile ("_temp_").exists());
    EXPECT_EQ (favourites.loadFileAsString(), R"(["Bass/Sub", "Pads/Warm"])");
    // Nothing else happens: the filter and the sound stay.
    EXPECT_EQ (selectedPacks(), juce::StringArray ("Bass"));
    EXPECT_TRUE (loaded.isEmpty());
}

// The pack cannot leave the library: the alert says why when the system does, in the words of
// the preset deletion in the same folder, and the pack stays whole.
TEST_F (PackMenusTest, APackFolderThatCannotBeWrittenIsNamedInTheAlert)
{
    std::vector<std::pair<juce::String, juce::String>> alerts;
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    struct Case
    {
        const char* what;
        std::function<std::shared_ptr<void>()> plant;
        const char* reason;
    };
    // The read-only case gives the same wording as the preset case for the same folder; a fault
    // with no reason gives the short message.
    const Case cases[] = {
        { "the pack folder is read-only",
          [&] { return std::make_shared<librarytest::ReadOnlyFolder> (pack ("Bass"), model.presetFolder); },
          "The pack \"Bass\" cannot be deleted: the pack folder \"Bass\" cannot be written." },
        // The move out of the library fails for a reason the system does not give.
        { "the move fails",
          [&] { return std::make_shared<librarytest::PlantedFault> ([&] (const juce::File& f) { return f == pack ("Bass"); }); },
          "The pack \"Bass\" cannot be deleted." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();
        // The confirmation is opened before the fault is planted, as in the preset failure test.
        PackMenus::openPackDeletion (*browser, "Bass");
        auto fault = c.plant();
        confirmation()->answerButtons[1]->triggerClick();
        drainMessages();
        fault.reset();

        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0], std::make_pair (juce::String ("Pack Not Deleted"), juce::String (c.reason)));
        EXPECT_TRUE (pack ("Bass").getChildFile ("Sub.orrin").existsAsFile());
        EXPECT_TRUE (thumbs().getChildFile ("Bass.png").existsAsFile());
        EXPECT_TRUE (model.getPacksStrings().contains ("Bass"));
    }
}

TEST_F (PackMenusTest, PackDeletionRemovesNamesThatAreNotUtf8AndFollowsNoLink)
{
    // A Latin-1 name beside the presets and in a sub-folder; a name that JUCE decodes as ".." (its
    // dots written as overlong UTF-8), which its listing then skips; and a link to a folder
    // elsewhere.
    const auto keys = hostile::pathOf (pack ("Keys"));
    // The raw writes bypass JUCE's path handling so that names JUCE cannot represent exist on
    // disk.
    hostile::writeRaw (keys / hostile::latin1Name, "RIFF");
    hostile::writeRaw (keys / "Caf\xe9 Loops" / hostile::latin1Name, "RIFF");
    hostile::writeRaw (keys / "\xc0\xae\xc0\xae", "RIFF");
    const auto elsewhere = model.presetFolder.getSiblingFile ("Elsewhere");
    elsewhere.getChildFile ("kept.wav").create();
    // The link inside the pack points at a folder outside the library that must survive the
    // deletion.
    std::filesystem::create_directory_symlink (hostile::pathOf (elsewhere), keys / "link");

    PackMenus::openPackDeletion (*browser, "Keys");
    PackMenus::finishPackDeletion (*browser, "Keys", 1);
    // The check uses symlink_status, so even a dangling link left at the pack's path would count
    // as a leftover.
    EXPECT_FALSE (std::filesystem::exists (std::filesystem::symlink_status (keys)));
    EXPECT_FALSE (model.getPacksStrings().contains ("Keys"));
    // The link's target keeps its file, so the deletion removed the link itself and did not follow
    // it.
    EXPECT_TRUE (elsewhere.getChildFile ("kept.wav").existsAsFile());
    EXPECT_TRUE (pack ("Pads").isDirectory());
}

TEST_F (PackMenusTest, EditPackOpensFilledAndSavesOnlyWhatChanged)
{
    // The dialog fills the browser and opens with the pack's name, the author from its pack record
    // and its thumbnail.
    PackMenus::openEditPackDialog (*browser, "Bass");
    auto* dialog = editDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getBounds(), browser->getLocalBounds());
    EXPECT_EQ (dialog->packNameEditor.getText(), "Bass");
    EXPECT_EQ (dialog->creatorEditor.getText(), "Ann");
    EXPECT_TRUE (dialog->imageContainer.image.isValid());
    // Save becomes active only after the queue has been drained.
    EXPECT_FALSE (dialog->saveButton.active);
    drainMessages();
    EXPECT_TRUE (dialog->saveButton.active);

    // Saved at once: the thumbnail is left byte for byte.
    const auto thumbnail = thumbs().getChildFile ("Bass.png");
    // Saving without any change must leave the thumbnail's bytes exactly as they were, with the
    // file not written again.
    const auto before = bytesOf (thumbnail);
    dialog->saveButton.triggerClick();
    drainMessages();
    EXPECT_EQ (browser->editPackDialog, nullptr);
    EXPECT_EQ (bytesOf (thumbnail), before);

    // A rename moves the thumbnail along.
    PackMenus::openEditPackDialog (*browser, "Bass");
    drainMessages();
    editDialog()->packNameEditor.setText ("Bass Two", true);
    drainMessages();
    editDialog()->saveButton.triggerClick();
    drainMessages();
    EXPECT_EQ (browser->editPackDialog, nullptr);
    EXPECT_TRUE (pack ("Bass Two").isDirectory());
    EXPECT_FALSE (thumbnail.exists());
    // After the rename the thumbnail's bytes sit unchanged under the new name.
    EXPECT_EQ (bytesOf (thumbs().getChildFile ("Bass Two.png")), before);

    // A picked picture and a new name: the new picture under the new name, none under the old.
    PackMenus::openEditPackDialog (*browser, "Keys");
    drainMessages();
    const auto picked = model.settingsFolder.getChildFile ("green.png");
    // The 8 x 2 size tells the picked picture apart from any 4 x 4 thumbnail.
    const auto green = pngOf (juce::Colours::green, 8, 2);
    picked.replaceWithData (green.getData(), green.getSize());
    editDialog()->imageContainer.handleChosenFile (picked);
    editDialog()->packNameEditor.setText ("Ivory", true);
    drainMessages();
    editDialog()->saveButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (thumbs().getChildFile ("Keys.png").exists());
    // The stored thumbnail has the picked picture's size, and the renamed row reports a thumbnail.
    EXPECT_EQ (ImageReader::read (thumbs().getChildFile ("Ivory.png"), ImageReader::Role::thumbnail).image.getBounds(), juce::Rectangle<int> (8, 2));
    bool shown = false;
    for (auto& row : browser->packsList.rows)
        shown |= row->name == "Ivory" && row->hasThumbnail;
    EXPECT_TRUE (shown);
}

TEST_F (PackMenusTest, EditPackRefusesReservedTakenAndScratchNames)
{
    const auto thumbnail = thumbs().getChildFile ("Bass.png");
    const auto before = bytesOf (thumbnail);
    const auto picked = model.settingsFolder.getChildFile ("blue.png");
    const auto blue = pngOf (juce::Colours::blue);
    picked.replaceWithData (blue.getData(), blue.getSize());

    struct Case
    {
        const char* name;
        bool warning;
    };
    // Reserved names are matched regardless of case here, so "FACTORY" is refused. offersPackMenu,
    // by contrast, accepts "Factory". "_temp_" is refused like a reserved name.
    for (const auto& c : { Case { "All", true }, Case { "FACTORY", true }, Case { "Pads", false }, Case { "_temp_", true } })
    {
        PackMenus::openEditPackDialog (*browser, "Bass");
        auto* dialog = editDialog();
        dialog->imageContainer.handleChosenFile (picked);
        dialog->packNameEditor.setText (c.name, true);
        drainMessages();
        dialog->saveButton.triggerClick();
        drainMessages();

        // A refused save keeps the same dialog open, leaves both packs and the thumbnail
        // untouched, and does not write the picked picture.
        ASSERT_EQ (editDialog(), dialog) << c.name;
        EXPECT_TRUE (dialog->isVisible()) << c.name;
        EXPECT_EQ (dialog->allFactoryWarning.isVisible(), c.warning) << c.name;
        // A taken name is no reserved one: the dialog says so in its line.
        EXPECT_EQ (dialog->failureText, c.warning ? juce::String() : "A pack named \"Pads\" exists already.") << c.name;
        EXPECT_TRUE (pack ("Bass").isDirectory()) << c.name;
        EXPECT_EQ (bytesOf (thumbnail), before) << c.name;
        EXPECT_TRUE (pack ("Pads").getChildFile ("Warm.orrin").existsAsFile()) << c.name;
    }

    // CANCEL after a pick writes nothing.
    editDialog()->cancelButton.triggerClick();
    drainMessages();
    // The dialog stays in its slot after cancel, but hidden.
    EXPECT_FALSE (editDialog()->isVisible());
    EXPECT_EQ (bytesOf (thumbnail), before);
}

TEST_F (PackMenusTest, TheStoredCreatorIsTheFirstRecordsAuthor)
{
    struct Case
    {
        const char* text;
        const char* author;
    };
    // Only a top-level array whose first element is an object carrying "author" yields a name. A
    // bare object, an array of strings or text that is not JSON yields an empty string, and a
    // missing folder does too.
    const Case cases[] = {
        { R"([{"author": "Jo"}, {"plugin": "grain"}])", "Jo" },
        { R"([{"plugin": "grain"}])", "" },
        { R"({"author": "Jo"})", "" },
        { R"(["Jo"])", "" },
        { "not json", "" },
        { R"([{"author": "A very long name with-refused characters!"}])", "A very long name with-refused characters!" },
    };
    for (const auto& c : cases)
    {
        pack ("Pads").getChildFile ("metadataPack.json").replaceWithText (c.text);
        EXPECT_EQ (EditPackComponent::storedAuthor (pack ("Pads")), c.author) << c.text;
    }
    // A pack without a pack record gives an empty creator.
    EXPECT_EQ (EditPackComponent::storedAuthor (pack ("Missing")), "");

    // Shown in full although the filter would refuse typing it.
    PackMenus::openEditPackDialog (*browser, "Pads");
    EXPECT_EQ (editDialog()->creatorEditor.getText(), "A very long name with-refused characters!");
}

namespace
{
// Builds a zip of named byte entries at the given path, creating its folder first.
juce::File writeArchive (const juce::File& file, const std::vector<std::pair<juce::String, std::string>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data.data(), data.size(), true), 9, name, juce::Time::getCurrentTime());
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    // A FileOutputStream on an existing file starts at its end; rewinding and truncating replace
    // the old contents instead of appending to them.
    out.setPosition (0);
    out.truncate();
    builder.writeToStream (out, nullptr);
    return file;
}

// A minimal importable pack: a pack record with author "Zed", one preset record and that preset's
// file.
juce::File validArchive (const juce::File& file, const std::string& preset)
{
    return writeArchive (file, { { "metadataPack.json", R"([{"author": "Zed"}, {"plugin":"grain"}])" },
                                 { "metadata.json", R"([{"name": ")" + preset + R"(", "tags": ["Pad"]}])" },
                                 { juce::String (preset) + ".orrin", "{}" } });
}
} // namespace

TEST_F (PackMenusTest, ImportAsksBeforeReplacingAPack)
{
    PackMenus::prepareImport (*browser);
    std::vector<std::pair<juce::String, juce::String>> alerts;
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    const auto archives = model.settingsFolder.getChildFile ("archives");

    // A clash: the prompt over the browser; Cancel imports only the others.
    const auto pads = validArchive (archives.getChildFile ("Pads.zorrin"), "New");
    const auto fresh = validArchive (archives.getChildFile ("Fresh.zorrin"), "One");
    // This archive has records but no pack record and no preset, so it is rejected as invalid.
    const auto broken = writeArchive (archives.getChildFile ("My Pack.zorrin"), { { "metadata.json", "[]" } });
    // "Pads" clashes with an existing pack and raises the prompt. The other two archives are
    // handled without one: "Fresh" is imported and the broken one gives an alert titled with its
    // upper-cased name.
    model.importChosenArchives ({ pads, fresh, broken });
    auto* prompt = dynamic_cast<OverwritePackComponent*> (browser->overwritePackDialog.get());
    ASSERT_NE (prompt, nullptr);
    // The two buttons share a row 10 pixels apart: cancel is 60 wide at 427 and continue 120 wide
    // at 497.
    EXPECT_EQ (prompt->cancelButton.getBounds(), juce::Rectangle<int> (427, 236, 60, 30));
    EXPECT_EQ (prompt->continueButton.getBounds(), juce::Rectangle<int> (497, 236, 120, 30));
    // Cancel skips only the clashing pack, so the old "Warm" remains.
    prompt->cancelButton.triggerClick();
    drainMessages();
    EXPECT_EQ (browser->overwritePackDialog, nullptr);
    EXPECT_TRUE (pack ("Pads").getChildFile ("Warm.orrin").existsAsFile());
    EXPECT_TRUE (pack ("Fresh").getChildFile ("One.orrin").existsAsFile());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "MY PACK: Invalid Pack");
    EXPECT_FALSE (model.presetFolder.getChildFile ("_temp_").exists());

    // Continue replaces, once however often it is clicked.
    model.importChosenArchives ({ pads });
    prompt = dynamic_cast<OverwritePackComponent*> (browser->overwritePackDialog.get());
    ASSERT_NE (prompt, nullptr);
    int refreshes = 0;
    model.onPacksChanged = [&refreshes] { ++refreshes; };
    // A second click must not repeat the replacement: the pack-change callback fires once and the
    // old preset is gone.
    prompt->continueButton.triggerClick();
    prompt->continueButton.triggerClick();
    drainMessages();
    EXPECT_EQ (browser->overwritePackDialog, nullptr);
    EXPECT_TRUE (pack ("Pads").getChildFile ("New.orrin").existsAsFile());
    EXPECT_FALSE (pack ("Pads").getChildFile ("Warm.orrin").exists());
    EXPECT_EQ (refreshes, 1);

    // A browser closed while the prompt waits: nothing happens.
    model.importChosenArchives ({ fresh });
    ASSERT_NE (browser->overwritePackDialog, nullptr);
    browser.reset();
    drainMessages();
    EXPECT_TRUE (pack ("Fresh").getChildFile ("One.orrin").existsAsFile());
}

TEST_F (PackMenusTest, AnImportThatCannotBeWrittenSaysWhy)
{
    PackMenus::prepareImport (*browser);
    std::vector<std::pair<juce::String, juce::String>> alerts;
    model.showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    const auto archives = model.settingsFolder.getChildFile ("archives");
    const auto fresh = validArchive (archives.getChildFile ("Fresh.zorrin"), "One");
    const auto pads = validArchive (archives.getChildFile ("Pads.zorrin"), "New");
    const auto notes = validArchive (archives.getChildFile ("Notes.zorrin"), "Two");
    // A plain file takes the name the "Notes" pack would be unpacked to.
    model.presetFolder.getChildFile ("Notes").replaceWithText ("not a pack");

    struct Case
    {
        const char* what;
        juce::File archive;
        bool overwrite;
        std::function<bool (const juce::File&)> refused;
        const char* reason;
    };
    // Each case refuses one path through a planted fault, or uses the file already in the way. The
    // import must then raise one "Pack Not Imported" alert and leave the presets folder's snapshot
    // unchanged.
    const Case cases[] = {
        { "the new pack cannot be put in place", fresh, false,
          [&] (const juce::File& f) { return f == pack ("Fresh"); },
          "The pack \"Fresh\" cannot be written into the presets folder." },
        { "the pack it replaces cannot be moved", pads, true,
          [&] (const juce::File& f) { return f == pack ("Pads"); },
          "The pack \"Pads\" that is there cannot be replaced." },
        { "a file stands where the pack would go", notes, false, nullptr,
          "A file named \"Notes\" is in the presets folder, where the pack would go." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        alerts.clear();
        const auto before = packtest::snapshot (model.presetFolder);
        {
            // The fault lives only inside this block, so it is gone before the checks and the next
            // case.
            librarytest::PlantedFault fault (c.refused);
            model.importArchives ({ c.archive }, c.overwrite);
        }
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0], std::make_pair (juce::String ("Pack Not Imported"), juce::String (c.reason)));
        EXPECT_EQ (packtest::snapshot (model.presetFolder), before);
    }

    // The presets folder itself cannot be written: nothing can be unpacked into it. (A folder's
    // permissions do not stop the superuser the tests may run as; a file in its place stops anyone.)
    const auto aside = model.presetFolder.getSiblingFile ("presets aside");
    // The real folder is moved aside and a file takes its path, so unpacking cannot start. The
    // folder is put back straight after the import.
    ASSERT_TRUE (model.presetFolder.moveFileTo (aside));
    ASSERT_TRUE (model.presetFolder.replaceWithText ("in the way"));
    alerts.clear();
    model.importArchives ({ fresh }, false);
    model.presetFolder.deleteFile();
    ASSERT_TRUE (aside.moveFileTo (model.presetFolder));
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], std::make_pair (juce::String ("Pack Not Imported"), juce::String ("The presets folder cannot be written.")));

    // A clash the user chose to skip is no failure.
    alerts.clear();
    // Without overwrite a clash is skipped silently and the existing pack is kept.
    model.importArchives ({ pads }, false);
    EXPECT_TRUE (alerts.empty());
    EXPECT_TRUE (pack ("Pads").getChildFile ("Warm.orrin").existsAsFile());
}
