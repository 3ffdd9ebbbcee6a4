/*
 * Opens each pack dialog and menu over a real preset browser in a desktop window, for theme 0
 * (dark) and theme 1 (light). Each state is saved as a snapshot. The harness's model gets the
 * factory content plus a "Bass" user pack, so the menus and dialogs have a pack to name. Each
 * dialog is reset or destroyed before the next opens, so every snapshot shows a single overlay.
 */
#include "library/FactoryContent.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/presets/OverwritePackComponent.h"
#include "ui/presets/PackMenus.h"
#include "ui/presets/SavePackComponent.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

// Each pack dialog over a browser in a window, in both themes; the pictures go to the snapshot folder.
TEST (PackDialogsDisplayTest, EachDialogShowsOverTheBrowser)
{
    // Skipped when no display is available, since the dialogs are shown in real windows.
    QUENLOFT_REQUIRE_DISPLAY();

    ProcessorHarness harness { 48000.0, 512 };
    auto& model = harness->presetBrowserModel;
    FactoryContent::installIfMissing (model.presetFolder, model.settingsFolder);
    const auto bass = model.presetFolder.getChildFile ("Bass");
    bass.createDirectory();
    // Writes the same pack record bytes that SavePackComponent writes for a new pack, so "Bass"
    // looks like a user-made pack.
    bass.getChildFile ("metadataPack.json").replaceWithText (R"([{"author": "Ann"},  {"plugin":"grain"}])");
    bass.getChildFile ("metadata.json").replaceWithText ("[]");
    // Packs are cleared and read again from the folder, and siblings updated, so the model lists
    // "Bass" as well as the factory packs.
    model.packs.clear();
    model.packFolders.clear();
    model.initializePacks (model.presetFolder);
    model.updateSiblings();

    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        PresetSelectionComponent browser (model, rig.source);
        browser.setBounds (0, 0, 1047, 415);
        ScopedDesktopWindow window (browser, { 100, 100, 1047, 415 });
        const juce::String suffix = theme == 0 ? "dark" : "light";

        // Each snapshot first runs the message loop for 100 ms so that pending layout and painting
        // finish, then captures the whole browser.
        const auto snap = [&] (const juce::String& name)
        {
            runMessageLoopFor (100);
            const auto image = browser.createComponentSnapshot (browser.getLocalBounds());
            saveSnapshot (image, "packdialogs-" + name + "-" + suffix);
            return image;
        };

        PackMenus::openPackMenu (browser, "Bass", { 300, 120 });
        ASSERT_NE (browser.contextPopup, nullptr);
        EXPECT_TRUE (browser.contextPopup->isShowing());
        snap ("packmenu");
        PackMenus::openPresetMenu (browser, "Lead", "Bass", { 500, 300 });
        snap ("presetmenu");
        // The preset menu replaced the pack menu in contextPopup, and the pointer is reset before
        // the confirmations so no popup stays on top.
        browser.contextPopup.reset();

        PackMenus::openPresetDeletion (browser, "Lead", "Bass");
        EXPECT_TRUE (browser.confirmPopup->isShowing());
        snap ("deletepreset");
        PackMenus::openPackDeletion (browser, "Bass");
        snap ("deletepack");
        browser.confirmPopup.reset();

        PackMenus::openEditPackDialog (browser, "Bass");
        EXPECT_TRUE (browser.editPackDialog->isShowing());
        snap ("editpack");
        browser.editPackDialog.reset();

        auto newPack = std::make_unique<SavePackComponent> (rig.source, model);
        newPack->setBounds (browser.getLocalBounds());
        browser.addAndMakeVisible (*newPack);
        snap ("newpack");
        newPack->showFailure ("The pack folder cannot be created.");
        snap ("newpackfailure");
        newPack->showFailure ({});
        newPack->allFactoryWarning.setVisible (true);
        snap ("reservedname");
        newPack.reset();

        // Built with null callbacks, since it is only drawn and no button is pressed.
        browser.overwritePackDialog = std::make_unique<OverwritePackComponent> (nullptr, nullptr);
        browser.overwritePackDialog->setBounds (browser.getLocalBounds());
        browser.addAndMakeVisible (*browser.overwritePackDialog);
        snap ("overwrite");
        browser.overwritePackDialog.reset();
    }
}
