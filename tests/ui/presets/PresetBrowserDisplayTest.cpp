/*
 * Shows the preset browser in its own window over a processor's preset library. One test checks
 * which pointer actions close an open context menu. Another checks that an import failure's alert
 * stays within the window, however long the archive path. The last one lets a second
 * PresetBrowserModel on the same folder crash mid-rename. It then checks that the browser's next
 * star first shows the recovery notice, then its own queued answer, and finally lists the library
 * as it now stands. BrowserOnScreen gives every test the same window and library.
 */
#include "library/LibraryJournal.h"
#include "library/PresetWrites.h"
#include "support/ProcessorHarness.h"
#include "support/TwoSlotHost.h"
#include "support/UiTestSupport.h"
#include "ui/presets/NoticeAlert.h"
#include "ui/presets/PackMenus.h"
#include "ui/presets/PresetSelectionComponent.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
// The browser in a window of its own, on the processor's library.
struct BrowserOnScreen
{
    // The body runs after every member, the window included, is built, so its pending messages are
    // handled before a test begins.
    BrowserOnScreen() { drainMessages(); }

    ProcessorHarness harness;
    // Bound to the harness's model, so it must stay declared after the harness.
    PresetBrowserModel& model = harness->presetBrowserModel;
    ThemeRig rig;
    PresetSelectionComponent browser { model, rig.source };
    // The window's top-left at (100, 100) is why the tests add 100 to browser-local points to get
    // screen points.
    ScopedDesktopWindow window { browser, { 100, 100, 1047, 415 } };
};
} // namespace

TEST (PresetBrowserDisplayTest, AClickOrWheelOutsideTheContextMenuClosesItButNotARightClick)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BrowserOnScreen shown;
    auto& browser = shown.browser;

    const auto openMenu = [&browser]
    {
        // A plain component at (300, 150, 200, 120) in the browser's coordinates is the open menu.
        // The global listener lets the browser hear presses anywhere on the desktop.
        browser.contextPopup = std::make_unique<juce::Component>();
        browser.addAndMakeVisible (*browser.contextPopup);
        browser.contextPopup->setBounds (300, 150, 200, 120);
        juce::Desktop::getInstance().addGlobalMouseListener (&browser);
    };
    const auto event = [&browser] (juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        // Every event carries position (0, 0), so whether a press is inside or outside is decided
        // by where pointerAt has moved the real pointer.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0, 0, 0, 0, 0, &browser, &browser, now, {}, now, 1, false);
    };
    const auto pointerAt = [] (juce::Point<int> screen)
    {
        juce::Desktop::setMousePosition (screen);
        // Waits up to 1000 ms for the server to report the new position, so the next handler reads
        // it.
        runMessageLoopUntil ([screen] { return juce::Desktop::getMousePosition() == screen; }, 1000);
    };

    openMenu();
    // Screen (450, 300) is browser (350, 200), which is inside the menu's x 300 to 500 and y 150
    // to 270.
    pointerAt ({ 100 + 350, 100 + 200 });
    browser.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_NE (browser.contextPopup, nullptr) << "a click inside the menu";

    // Screen (150, 400) is browser (50, 300), outside the menu; the pointer stays there for the
    // rest of the test.
    pointerAt ({ 100 + 50, 100 + 300 });
    browser.mouseDown (event (juce::ModifierKeys::rightButtonModifier));
    EXPECT_NE (browser.contextPopup, nullptr) << "a right click outside";
    browser.mouseWheelMove (event (juce::ModifierKeys::rightButtonModifier), {});
    EXPECT_NE (browser.contextPopup, nullptr) << "a wheel move with the right button held";

    browser.mouseWheelMove (event ({}), {});
    EXPECT_EQ (browser.contextPopup, nullptr) << "a wheel move outside";

    openMenu();
    browser.mouseDown (event (juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (browser.contextPopup, nullptr) << "a left click outside";
}

// A pack import's failure names the archive's path: its alert is the one that fits the window it is
// shown over, however long that path.
TEST (PresetBrowserDisplayTest, AnImportsFailureIsToldInAnAlertThatFitsTheWindow)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BrowserOnScreen shown;
    auto& browser = shown.browser;
    auto& model = shown.model;

    PackMenus::prepareImport (browser);
    juce::String path ("/home/someone/Documents");
    // Each segment carries the length reached so far, so the path keeps growing until it has at
    // least 200 characters and no two segments are alike.
    while (path.length() < 200)
        path << "/Sound Design Projects " << path.length();
    model.showAlert ("Pack Not Imported", "The archive \"" + path + "/Pads.zorrin\" cannot be read.");
    // The SafePointer becomes null once the alert is deleted, which the final wait relies on.
    juce::Component::SafePointer<NoticeAlert> alert (dynamic_cast<NoticeAlert*> (juce::Component::getCurrentlyModalComponent()));
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return alert->isShowing(); }));
    EXPECT_EQ (alert->getName(), "Pack Not Imported");
    // Only the horizontal margin is shrunk, and the alert is cut to its top row, so the check
    // covers width and top edge but not height.
    EXPECT_TRUE (browser.getScreenBounds().reduced (NoticeAlert::windowMargin, 0).contains (alert->getScreenBounds().withHeight (1)))
        << alert->getScreenBounds().toString();
    alert->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return alert == nullptr; }));
}

// Another copy renamed "Keys" to "Keys Two", then died in the middle of renaming "Pads". A star on
// a preset of "Keys", as this browser still lists it, settles that crash: its notice comes first,
// in an alert under its own title, and only once it has been dismissed the star's own refusal,
// which names the pack that is gone; each once. The lists then show the library as it stands.
TEST (PresetBrowserDisplayTest, AStarThatSettlesAnotherCopysCrashTellsItUnderItsOwnTitleBeforeItsOwnAnswer)
{
    QUENLOFT_REQUIRE_DISPLAY();
    BrowserOnScreen shown;
    auto& browser = shown.browser;
    auto& model = shown.model;
    const auto root = model.presetFolder;
    // Each pack gets pack metadata, a preset list naming its one preset, and an empty preset file.
    for (const auto& [pack, preset] : { std::pair { "Pads", "Warm" }, std::pair { "Keys", "Cold" } })
    {
        const auto folder = root.getChildFile (pack);
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("metadataPack.json").replaceWithText (R"([{"author": "Ann"} ,  {"plugin":"grain"}])"));
        ASSERT_TRUE (folder.getChildFile ("metadata.json").replaceWithText (R"([{"name": ")" + juce::String (preset) + R"(", "pack": ")"
                                                                            + pack + R"(", "tags": ["Pad"]}])"));
        ASSERT_TRUE (folder.getChildFile (juce::String (preset) + ".orrin").replaceWithText ("{}"));
    }
    // Rereads the library so both packs are listed before the other copy changes them.
    model.rereadLibrary();
    const auto packRows = [&browser]
    {
        juce::StringArray names;
        for (const auto& row : browser.packsList.rows)
            names.add (row->name);
        return names;
    };
    ASSERT_TRUE (packRows().contains ("Keys") && packRows().contains ("Pads"));

    TwoSlotHost otherHost (root, model.settingsFolder);
    // A second model on the same root and settings folder acts as another copy of the program
    // working on the same library.
    PresetBrowserModel other (otherHost, PresetBrowserModel::presetCategoryNames(), root, model.settingsFolder);
    // The other copy renames its "Keys" pack, then dies renaming "Pads" once the folder has moved.
    const auto otherRenamesThenDies = [&] (const juce::String& keys, const juce::String& renamed)
    {
        PackMetadata from, to;
        from.name = keys;
        to.name = renamed;
        ASSERT_TRUE (other.editPack (from, to)) << other.lastFailure;
        from.name = "Pads";
        to.name = "Pads Two";
        // The hook reports true once "Pads Two" exists as a folder, so the journal throws
        // StoppedDead after the move. The previous hook comes back when the setter leaves scope.
        const juce::ScopedValueSetter<std::function<bool()>> dies (LibraryJournal::stopDead,
                                                                   [moved = root.getChildFile ("Pads Two")] { return moved.isDirectory(); });
        EXPECT_THROW (other.editPack (from, to), LibraryJournal::StoppedDead);
    };
    otherRenamesThenDies ("Keys", "Keys Two");
    // A journal record is left in the root, and the browser's next write must settle it.
    ASSERT_TRUE (LibraryJournal::recordLeft (root));

    // The star is for "Cold" in "Keys", which this browser still lists, although the other copy
    // has renamed that pack.
    browser.presetsList.favouriteToggleCallback ("Cold", "Keys", true);
    const auto modalAlert = [] { return dynamic_cast<NoticeAlert*> (juce::Component::getCurrentlyModalComponent()); };
    juce::Component::SafePointer<NoticeAlert> notice (modalAlert());
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), LibraryJournal::Recovery::restoredHeading);
    EXPECT_EQ (notice->lines.joinIntoString (" "), "Quenloft stopped while renaming the pack \"Pads\" to \"Pads Two\". "
                                                   "The preset library has been put back as it was before.");
    // One alert, the star's own answer, is queued behind the notice.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return NoticeAlert::waiting() == 1; }));
    EXPECT_EQ (modalAlert(), notice.getComponent()) << "the star's answer waits behind the notice";

    // The lists as the settling left the library, and as another copy renamed it before.
    const auto packs = packRows();
    // "Keys Two" is the other copy's finished rename; "Pads" is the interrupted rename put back.
    EXPECT_TRUE (packs.contains ("Keys Two") && packs.contains ("Pads")) << packs.joinIntoString (", ");
    EXPECT_FALSE (packs.contains ("Keys") || packs.contains ("Pads Two")) << packs.joinIntoString (", ");

    // Return dismisses the notice through its window, which lets the queued answer be shown.
    ASSERT_TRUE (notice->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return modalAlert() != nullptr && modalAlert() != notice.getComponent(); }));
    juce::Component::SafePointer<NoticeAlert> answer (modalAlert());
    EXPECT_EQ (answer->getName(), "Favourite Not Changed");
    EXPECT_EQ (answer->lines.joinIntoString (" "), PresetWrites::packGoneText ("Keys"));
    // The answer was the only alert waiting, so the queue is now empty.
    EXPECT_EQ (NoticeAlert::waiting(), 0);
    answer->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return answer == nullptr; }));
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_TRUE (model.noticesWaiting.empty());
    // Settling removed the journal record.
    EXPECT_FALSE (LibraryJournal::recordLeft (root));

    // Once more, and a star that goes ahead: its notice alone, and the lists read again after it.
    otherRenamesThenDies ("Keys Two", "Keys Three");
    // "Pads" exists again after the restore, so this star can go ahead.
    browser.presetsList.favouriteToggleCallback ("Warm", "Pads", true);
    notice = modalAlert();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), LibraryJournal::Recovery::restoredHeading);
    // The lists are read again after settling, so the wait ends once the other copy's new name
    // shows.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return packRows().contains ("Keys Three"); }));
    // No answer is queued behind the notice, because the star succeeded.
    EXPECT_EQ (NoticeAlert::waiting(), 0);
    EXPECT_TRUE (browser.isFavourite ("Warm", "Pads"));
    notice->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return notice == nullptr; }));
    EXPECT_TRUE (drainMessages());
    EXPECT_EQ (modalAlert(), nullptr);
}
