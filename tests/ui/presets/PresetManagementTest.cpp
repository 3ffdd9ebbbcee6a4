/*
 * Tests the preset bar that BarRig builds on the real processor. They cover the arrows, which step
 * through the model's sibling list and hand the chosen preset to the fade processor, and the
 * theme's stroke colours and logo. They also cover the tabs, FX button, volume slider and save
 * button, how the name box opens and closes the browser in the holder, how a load that fails or
 * loses a sample is reported through showAlert, and how the model's notices reach the bar or the
 * open browser. Each test builds its own BarRig. Tests that need the fade to finish render audio
 * blocks through the harness inside runMessageLoopUntil.
 */
#include "ui/presets/PresetBarTestSupport.h"
#include "ui/presets/PresetSelectionComponent.h"
#include "ui/presets/SavePackComponent.h"
#include "ui/presets/SavePresetComponent.h"

#include "library/FactoryContent.h"
#include "library/LibraryJournal.h"
#include "processor/StateTestSupport.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using presetbar_test::BarRig;
using quenloft_test::mouseEventAt;

namespace
{
// Five (or n) preset files in a pack folder, listed as the browser would list them.
juce::Array<juce::File> fakeSiblings (const juce::File& root, int count)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        // Files alternate between the folders "pack0" and "pack1" by i % 2. With count 5, presets
        // 0, 2 and 4 go in "pack0" and 1 and 3 in "pack1", so neighbours in the list lie in
        // different packs. create() makes each file exist on disk.
        auto file = root.getChildFile ("pack" + juce::String (i % 2)).getChildFile ("preset " + juce::String (i) + ".orrin");
        file.create();
        files.add (file);
    }
    return files;
}

// Every stroke colour of a drawable, depth first.
void strokeColours (const juce::Drawable& drawable, std::vector<juce::Colour>& out)
{
    // Only shapes with a positive stroke thickness count, so parts that are only filled add no
    // colour. The fill's solid colour is taken as the stroke colour.
    if (auto* shape = dynamic_cast<const juce::DrawableShape*> (&drawable))
        if (shape->getStrokeType().getStrokeThickness() > 0.0f)
            out.push_back (shape->getStrokeFill().colour);
    // Children that are drawables are walked in turn, so nested groups of an icon are searched
    // too.
    for (auto* child : drawable.getChildren())
        if (auto* d = dynamic_cast<const juce::Drawable*> (child))
            strokeColours (*d, out);
}

::testing::AssertionResult strokedOnlyIn (const juce::Drawable* drawable, juce::Colour colour)
{
    // A missing image and an image with no strokes both fail, so a blank icon cannot pass for the
    // wanted colour. Otherwise the first stroke of another colour fails, and the message names it
    // beside the expected one.
    if (drawable == nullptr)
        return ::testing::AssertionFailure() << "no image";
    std::vector<juce::Colour> colours;
    strokeColours (*drawable, colours);
    if (colours.empty())
        return ::testing::AssertionFailure() << "no strokes";
    for (auto c : colours)
        if (c != colour)
            return ::testing::AssertionFailure() << "stroke " << c.toDisplayString (true) << ", expected " << colour.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

void pressNameBox (PresetManagement& bar)
{
    // Calls mouseDown directly at a point inside the name box, the way a click on it arrives.
    bar.presetSelection.mouseDown (mouseEventAt (bar.presetSelection, { 100.0f, 20.0f }));
}

// The close "X" of the browser the bar opened, or null when the host holds something else.
SearchXButton* closeButtonOf (juce::Component* browser)
{
    // A null child, or one that is not a PresetSelectionComponent, gives null.
    auto* opened = dynamic_cast<PresetSelectionComponent*> (browser);
    return opened != nullptr ? &opened->closeButton : nullptr;
}
} // namespace

TEST (PresetNavigation, ArrowsStepThroughTheListAndWrapAround)
{
    struct Case
    {
        int count;
        int start;
        int direction; // -1 previous, +1 next
        int expected;
    };
    // Each row is count, start, direction, expected. In the last group the start is first reduced
    // modulo the count. For example { 5, 7, -1, 1 }: 7 mod 5 is 2, back one is 1. { 2, 5, 1, 0 }:
    // 5 mod 2 is 1, on one is 2, which wraps to 0. A single sibling stays at 0 either way.
    const Case cases[] = {
        { 5, 0, -1, 4 }, { 5, 4, 1, 0 }, { 5, 3, -1, 2 }, { 5, 2, 1, 3 },
        { 1, 0, -1, 0 }, { 1, 0, 1, 0 },
        // An index left past the end by a rescan is wrapped into the list before the step.
        { 5, 7, -1, 1 }, { 5, 7, 1, 3 }, { 3, 9, -1, 2 }, { 2, 5, 1, 0 },
    };

    BarRig rig;
    auto& bar = *rig.bar;
    auto& model = rig.model();
    auto& fade = rig.processor().presetsFadeProcessor;
    // Only a name for a root folder. The folders and files appear when fakeSiblings creates them,
    // and the whole tree is removed after the cases.
    const auto root = juce::File::createTempFile ("presets");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " siblings, from " + juce::String (c.start) + (c.direction < 0 ? " back" : " on"));
        model.siblings = fakeSiblings (root, c.count);
        model.currentIndex = c.start;
        // Cleared before each click, so the check below sees the name this click asked for and not
        // one left from the previous case.
        fade.pendingPresetName = {};
        model.lastPresetPackNName = "Before/Loaded.orrin";
        // Taken before the click, so each case checks that the click asks the browser to follow
        // exactly once.
        const auto calls = rig.browserPositionCalls;

        (c.direction < 0 ? bar.leftButton : bar.rightButton).onClick();

        EXPECT_EQ (model.currentIndex, c.expected);
        const auto chosen = model.siblings[c.expected];
        // The index moves at once; the preset becomes the current one once it has loaded.
        EXPECT_EQ (model.lastPresetPackNName, "Before/Loaded.orrin");
        EXPECT_EQ (fade.pendingPresetName, chosen.getFileNameWithoutExtension());
        EXPECT_EQ (fade.pendingPackName, chosen.getParentDirectory().getFileName());
        EXPECT_EQ (fade.loadPending.load(), 1);
        EXPECT_EQ (rig.browserPositionCalls, calls + 1);
    }
    root.deleteRecursively();
}

// With no siblings the arrows leave the index and the current preset as they were, and start no
// load. Each click still calls the browser-position callback, so two clicks give 2.
TEST (PresetNavigation, AnEmptyListStartsNoFadeButStillAsksTheBrowserToFollow)
{
    BarRig rig;
    auto& model = rig.model();
    model.siblings.clear();
    model.currentIndex = 3;
    model.lastPresetPackNName = "factory/init.orrin";
    for (auto* arrow : { &rig.bar->leftButton, &rig.bar->rightButton })
        arrow->onClick();
    EXPECT_EQ (model.currentIndex, 3);
    EXPECT_EQ (model.lastPresetPackNName, "factory/init.orrin");
    EXPECT_EQ (rig.processor().presetsFadeProcessor.loadPending.load(), 0);
    EXPECT_EQ (rig.browserPositionCalls, 2);

    // With the callback unset, a click must still return without calling it.
    rig.bar->updateBrowserPosition = nullptr;
    rig.bar->rightButton.onClick(); // unset: nothing to call
}

TEST (PresetNavigation, TheChosenPresetLoadsAfterTheFadeAndItsNameShowsInCapitals)
{
    BarRig rig;
    auto& model = rig.model();
    ASSERT_TRUE (FactoryContent::installIfMissing (model.presetFolder));
    const auto init = model.presetFolder.getChildFile ("factory").getChildFile ("init.orrin");
    ASSERT_TRUE (init.existsAsFile());
    model.siblings = { init };
    model.currentIndex = 0;
    rig.bar->updateName ("something else");
    model.lastPresetPackNName = "Before/Loaded.orrin";

    rig.bar->rightButton.onClick();
    EXPECT_EQ (model.lastPresetPackNName, "Before/Loaded.orrin") << "the current preset moves once it has loaded";
    EXPECT_EQ (rig.bar->presetSelection.presetName, "SOMETHING ELSE") << "nothing loads before the fade-out";

    ASSERT_TRUE (quenloft_test::runMessageLoopUntil (
        [&rig]
        {
            // Rendering blocks moves the fade on. Only once it has faded out does the preset load
            // and its name reach the bar, which is why the name is polled rather than checked at
            // once.
            rig.harness.render (512);
            return rig.bar->presetSelection.presetName == "INIT";
        },
        5000));
    EXPECT_EQ (rig.processor().presetsFadeProcessor.loadPending.load(), 0);

    // The saved state names the preset the bar shows.
    juce::MemoryBlock state;
    // The state is saved as JSON text, so it is parsed to read the two names back.
    rig.processor().getStateInformation (state);
    const auto saved = juce::JSON::parse (state.toString());
    EXPECT_EQ (saved["presetName"].toString(), "init");
    EXPECT_EQ (saved["lastPresetPackNName"].toString(), "factory/init.orrin");
}

TEST (PresetNavigation, NamesShowInCapitals)
{
    BarRig rig;
    const struct
    {
        const char* in;
        const char* out;
    } names[] = { { "my Pad_2", "MY PAD_2" }, { "init", "INIT" }, { "Ünder 9", "ÜNDER 9" } };
    for (const auto& n : names)
    {
        rig.model().notifyNameChanged (juce::CharPointer_UTF8 (n.in));
        EXPECT_EQ (rig.bar->presetSelection.presetName, juce::String (juce::CharPointer_UTF8 (n.out)));
    }

    // A bar that is gone is off the model's list.
    auto& listeners = rig.model().listeners;
    // Destroying the bar must take it off the model's listener list. The notification after the
    // reset would then reach no freed bar.
    const auto before = listeners.size();
    rig.bar.reset();
    EXPECT_EQ (listeners.size(), before - 1);
    rig.model().notifyNameChanged ("after");
}

TEST (PresetBarTheme, IconsAndTheFxOffImageFollowTheTheme)
{
    BarRig rig;
    auto& bar = *rig.bar;
    auto* picker = rig.processor().host.palettePicker;
    // FX is switched off first, so the FX button shows its off image, whose colour is checked in
    // the loop.
    rig.processor().fxOnOff->setValueNotifyingHost (0.0f);
    ASSERT_TRUE (quenloft_test::drainMessages());
    ASSERT_FALSE (bar.fxButton.getToggleState());

    // The themes alternate several times, so each switch is checked in both directions and not
    // only the first.
    for (const int theme : { 1, 0, 1, 0, 1 })
    {
        SCOPED_TRACE (theme);
        picker->setValueNotifyingHost ((float) theme);
        ASSERT_TRUE (quenloft_test::drainMessages());
        // Light theme (1) gives a slate text colour and dark theme (0) a translucent white. The
        // source's colour 36 is asserted first, so the icons are compared against the colour the
        // theme really provides.
        const auto text = theme == 1 ? juce::Colour (0xFF62748E) : juce::Colour (0xB2FFFFFF);
        ASSERT_EQ (rig.source->colour (36), text);
        for (auto* button : { &bar.downButton, static_cast<juce::DrawableButton*> (&bar.leftButton),
                              static_cast<juce::DrawableButton*> (&bar.rightButton), static_cast<juce::DrawableButton*> (&bar.saveButton) })
            EXPECT_TRUE (strokedOnlyIn (button->getNormalImage(), text)) << button->getName();

        // The button is rendered before its off image is read.
        quenloft_test::renderComponent (bar.fxButton);
        // The off image in the dark theme uses a fainter white (alpha 0x66) than the other icons
        // (0xB2).
        EXPECT_TRUE (strokedOnlyIn (bar.fxButton.offImage.get(), theme == 1 ? juce::Colour (0xFF62748E) : juce::Colour (0x66FFFFFF)));
    }

    // The arrows keep working after the switches.
    rig.model().siblings = fakeSiblings (juce::File::createTempFile ("presets"), 2);
    rig.model().currentIndex = 0;
    bar.rightButton.onClick();
    EXPECT_EQ (rig.model().currentIndex, 1);
}

TEST (PresetBarTheme, TheLogoOfTheThemeIsPainted)
{
    for (const int theme : { 0, 1 })
    {
        BarRig rig (true, 1, theme);
        const auto image = quenloft_test::renderComponent (*rig.bar);
        // Both logo inks are compared at alpha 0x80.
        const auto ink = [] (juce::uint32 rgb) { return juce::Colour (rgb).withAlpha ((juce::uint8) 0x80); };
        const juce::Rectangle<int> logoArea (14, 13, 129, 31);
        // Within a tolerance of 4, the own theme's ink must cover more than 2% of the logo area
        // and the other theme's ink none of it.
        const auto own = quenloft_test::fractionOfPixelsNear (image, logoArea, ink (theme == 0 ? 0xFF8A8A8A : 0xFF5A6B85), 4);
        const auto other = quenloft_test::fractionOfPixelsNear (image, logoArea, ink (theme == 0 ? 0xFF5A6B85 : 0xFF8A8A8A), 4);
        EXPECT_GT (own, 0.02) << theme;
        EXPECT_EQ (other, 0.0) << theme;
        quenloft_test::saveSnapshot (image, "presetbar-theme" + juce::String (theme));
    }
}

TEST (PresetBarControls, TabsFxButtonAndVolumeDriveTheirParameters)
{
    // View 0 is the Play view, so its tab starts selected.
    BarRig rig (true, 0);
    auto& bar = *rig.bar;
    auto& p = rig.processor();
    EXPECT_TRUE (bar.viewToggles.toggles[0]->selected);

    // The same tab is pressed twice. Both presses are reported as a switch to view 2.
    bar.viewToggles.toggles[2]->mouseDown (mouseEventAt (*bar.viewToggles.toggles[2], { 5.0f, 5.0f }));
    bar.viewToggles.toggles[2]->mouseDown (mouseEventAt (*bar.viewToggles.toggles[2], { 5.0f, 5.0f }));
    EXPECT_EQ (rig.views, (std::vector<int> { 2, 2 })) << "the selected tab calls again";
    EXPECT_EQ (bar.viewToggles.selectedIndex, 2);

    const bool fxWasOn = p.fxOnOff->get();
    bar.fxButton.triggerClick();
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_NE (p.fxOnOff->get(), fxWasOn);
    EXPECT_EQ (rig.views.size(), 2u) << "the FX button switches no view";

    // The parameter is set back from the host side, to check that the button's toggle follows the
    // parameter and not only its own clicks.
    p.fxOnOff->setValueNotifyingHost (fxWasOn ? 1.0f : 0.0f);
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (bar.fxButton.getToggleState(), fxWasOn);

    // A point a quarter of the way along the slider's range.
    const auto middle = bar.volumeSlider.getMinimum() + 0.25 * (bar.volumeSlider.getMaximum() - bar.volumeSlider.getMinimum());
    bar.volumeSlider.setValue (middle, juce::sendNotificationSync);
    EXPECT_NEAR (p.host.globalGain->get(), (float) bar.volumeSlider.getValue(), 1.0e-5f);
    // The slider may hold a value other than the one set. The check allows 5% of the range, while
    // the gain parameter must match the slider's own value closely.
    EXPECT_NEAR (bar.volumeSlider.getValue(), middle, 0.05 * (bar.volumeSlider.getMaximum() - bar.volumeSlider.getMinimum()));

    int saves = 0;
    // Counts only the pop-up shows whose child is a save dialog, so the save button must open
    // exactly one.
    rig.holder.onPopupShown = [&rig, &saves] (bool shown)
    {
        if (shown && dynamic_cast<SavePresetComponent*> (rig.holder.child.get()) != nullptr)
            ++saves;
    };
    bar.saveButton.triggerClick();
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (saves, 1);
}

TEST (PresetBrowserOpening, TheNameBoxOpensAndClosesThePopUp)
{
    struct Case
    {
        // what names the case for the trace. views lists the views the bar switched to, and
        // reports lists each shown or hidden state the holder reported.
        const char* what;
        int view;
        std::function<void (BarRig&)> before;
        bool browserOpens;
        std::vector<int> views;
        std::vector<bool> reports;
    };
    const Case cases[] = {
        { "from the FX view: Design first, then the browser", 2, {}, true, { 1 }, { true } },
        { "from the Play view: the view stays", 0, {}, true, {}, { true } },
        { "from the Design view", 1, {}, true, {}, { true } },
        { "a shown dialog is closed and nothing opens", 0,
          [] (BarRig& r) { r.holder.setChild (std::make_unique<juce::Component>()); }, false, {}, { true, false } },
        { "a hidden dialog counts as closed and is replaced", 0,
          [] (BarRig& r)
          {
              r.holder.setChild (std::make_unique<juce::Component>());
              r.holder.child->setVisible (false);
          },
          true, {}, { true, true } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BarRig rig (true, c.view);
        if (c.before)
            c.before (rig);
        // Kept so that an opened browser can be told apart from the child set before the press.
        const auto* previous = rig.holder.child.get();

        pressNameBox (*rig.bar);

        EXPECT_EQ (rig.views, c.views);
        EXPECT_EQ (rig.popupReports, c.reports);
        // A press from the FX view (2) moves the tabs to Design (1). The Play and Design views
        // keep their tab.
        EXPECT_EQ (rig.bar->viewToggles.selectedIndex, c.view == 2 ? 1 : c.view);
        // Exactly one tab is marked selected, the one at selectedIndex.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (rig.bar->viewToggles.toggles[i]->selected, (int) i == rig.bar->viewToggles.selectedIndex);
        if (c.browserOpens)
        {
            ASSERT_NE (rig.holder.child, nullptr);
            EXPECT_NE (rig.holder.child.get(), previous);
            EXPECT_TRUE (rig.holder.child->isVisible());
            // The opened browser fills the whole holder.
            EXPECT_EQ (rig.holder.child->getBounds(), rig.holder.getLocalBounds());
        }
        else
        {
            EXPECT_EQ (rig.holder.child, nullptr);
        }
    }
}

TEST (PresetBrowserOpening, ThePressAfterACloseOpensAFreshBrowserAndItsCloseButtonClosesIt)
{
    BarRig rig;
    auto& bar = *rig.bar;
    // The second press closes the browser the first one opened.
    pressNameBox (bar);
    pressNameBox (bar);
    EXPECT_EQ (rig.holder.child, nullptr);
    pressNameBox (bar);
    ASSERT_NE (rig.holder.child, nullptr);

    auto* close = closeButtonOf (rig.holder.child.get());
    ASSERT_NE (close, nullptr);
    EXPECT_FALSE (close->showIcon) << "an X, not the magnifier";
    close->onClick();
    EXPECT_EQ (rig.holder.child, nullptr);
    // Open, close, open, close. The last false comes from the close button.
    EXPECT_EQ (rig.popupReports, (std::vector<bool> { true, false, true, false }));
}

// The bar hands the browser it opens the pack and preset dialogs and menus.
TEST (PresetBrowserOpening, TheOpenedBrowserHasItsDialogsAndMenus)
{
    BarRig rig;
    pressNameBox (*rig.bar);
    auto* browser = dynamic_cast<PresetSelectionComponent*> (rig.holder.child.get());
    ASSERT_NE (browser, nullptr);
    // The browser creates its new-pack dialog on this click.
    browser->packAddButton.onClick();
    EXPECT_NE (dynamic_cast<SavePackComponent*> (browser->newPackDialog.get()), nullptr);
    EXPECT_TRUE (browser->hooks.importPacks);
    EXPECT_TRUE (browser->hooks.packMenu);
    EXPECT_TRUE (browser->hooks.presetMenu);
    EXPECT_TRUE (browser->hooks.editPreset);
}

TEST (PresetNavigation, APresetThatDoesNotLoadWholeIsToldAndOnlyWhatLoadedIsMarked)
{
    BarRig rig;
    auto& model = rig.model();
    ASSERT_TRUE (FactoryContent::installIfMissing (model.presetFolder));
    const auto user = model.presetFolder.getChildFile ("User");
    const auto broken = user.getChildFile ("Broken.orrin");
    const auto thin = user.getChildFile ("Thin.orrin");
    ASSERT_TRUE (user.createDirectory());
    // Not valid JSON, so this preset cannot be read at all.
    ASSERT_TRUE (broken.replaceWithText ("{ not a preset"));
    auto state = juce::JSON::parse (model.presetFolder.getChildFile ("factory/init.orrin"));
    ASSERT_NE (state.getDynamicObject(), nullptr);
    // Factory init state whose sample 1 points at a file that does not exist. genericSampleRoot is
    // false, so the path is taken as written.
    state.getDynamicObject()->setProperty ("file1", "/nowhere/kick.wav");
    state.getDynamicObject()->setProperty ("genericSampleRoot", false);
    ASSERT_TRUE (thin.replaceWithText (juce::JSON::toString (state)));

    std::vector<std::pair<juce::String, juce::String>> alerts;
    rig.bar->showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    model.siblings = { broken, thin };
    // With two siblings from index 1, the first step wraps to 0 and reaches "Broken".
    model.currentIndex = 1;
    model.lastPresetPackNName = "Before/Loaded.orrin";

    const auto stepAndLoad = [&rig]
    {
        const auto calls = rig.browserPositionCalls;
        rig.bar->rightButton.onClick();
        return quenloft_test::runMessageLoopUntil (
            [&rig, calls]
            {
                rig.harness.render (512);
                // Waits until no load is pending and the browser has been asked to follow at least
                // twice after the click: once at the click, and again once the load has been dealt
                // with.
                return rig.processor().presetsFadeProcessor.loadPending.load() == 0 && rig.browserPositionCalls > calls + 1;
            },
            5000);
    };

    ASSERT_TRUE (stepAndLoad());
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "Preset Not Loaded");
    EXPECT_EQ (alerts[0].second, "The preset \"Broken\" cannot be read; the sound is unchanged.");
    // A failed load leaves the current preset as it was, yet the index stays on the failed entry.
    EXPECT_EQ (model.lastPresetPackNName, "Before/Loaded.orrin");
    EXPECT_EQ (model.currentIndex, 0) << "the arrows go on past it";

    ASSERT_TRUE (stepAndLoad());
    ASSERT_EQ (alerts.size(), 2u);
    EXPECT_EQ (alerts[1].first, "Sample Missing");
    EXPECT_EQ (alerts[1].second, "The preset \"Thin\" loaded without its sample \"kick.wav\", which is missing: slot 1 stayed empty.");
    EXPECT_EQ (model.lastPresetPackNName, "User/Thin.orrin");
    EXPECT_EQ (rig.bar->presetSelection.presetName, "THIN");

    // Its sample is there but cut off half way: told with why, under a heading of its own, while
    // slot 1 plays the sample it had.
    auto& p = rig.processor();
    // A whole WAV and one cut off before the frame count its header gives, each of 4410 frames.
    const auto good = statetest::writeWav (user.getChildFile ("good.wav"), 4410);
    const auto damaged = statetest::writeHalfWav (user.getChildFile ("damaged.wav"), 4410);
    const auto cut = user.getChildFile ("Cut.orrin");
    state.getDynamicObject()->setProperty ("file1", damaged.getFullPathName());
    ASSERT_TRUE (cut.replaceWithText (juce::JSON::toString (state)));
    // From index 1 the next step reaches "Cut" at index 2.
    model.siblings = { broken, thin, cut };
    ASSERT_EQ (p.giveFile (good, 0), "");
    // The sample's channel buffer before the step. An unchanged pointer shows slot 1 kept its
    // sample rather than reloading it.
    const auto* held = p.sample1.leftChannel;

    ASSERT_TRUE (stepAndLoad());
    ASSERT_EQ (alerts.size(), 3u);
    EXPECT_EQ (alerts[2].first, "Sample Not Loaded");
    EXPECT_EQ (alerts[2].second, "The preset \"Cut\" loaded without its sample \"damaged.wav\", which cannot be loaded (fewer "
                                 "frames than its header claims): slot 1 kept the sample it had.");
    EXPECT_EQ (model.lastPresetPackNName, "User/Cut.orrin");
    EXPECT_EQ (p.getSampleFilePath (0), good);
    EXPECT_EQ (p.sample1.leftChannel, held);
}

TEST (PresetBarNotices, WhatTheStartPutBackAfterACrashIsToldOnce)
{
    BarRig rig;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    rig.bar->showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    auto& model = rig.model();
    const juce::String notice ("Quenloft stopped while deleting the pack \"Pads\". The preset library has been put back as it was before.");
    model.recoveryNotice = notice;

    // Asked twice, the recovery is told once. The first telling clears the model's notice, so the
    // second finds nothing.
    rig.bar->tellRecovery();
    rig.bar->tellRecovery();
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, "Preset Library Restored");
    EXPECT_EQ (alerts[0].second, notice);
    EXPECT_EQ (model.recoveryNotice, "");
}

// The notices the model gives beside a change are told through the bar, each under its own
// heading, once, in the order given: those given before the bar was shown right after what the
// start put back, the later ones as they come. Once the bar has gone, they wait for the next.
TEST (PresetBarNotices, NoticesGivenBesideAChangeAreToldOnceInOrderAfterTheStartsNotice)
{
    BarRig rig;
    std::vector<std::pair<juce::String, juce::String>> alerts;
    rig.bar->showAlert = [&alerts] (const juce::String& title, const juce::String& message) { alerts.emplace_back (title, message); };
    auto& model = rig.model();
    model.recoveryHeading = LibraryJournal::Recovery::finishedHeading;
    model.recoveryNotice = "What the start finished.";
    model.giveNotice (LibraryJournal::Recovery::restoredHeading, "What a change put back.");
    model.giveNotice (LibraryJournal::Recovery::notRestoredHeading, "What a change kept aside.");
    // Notices given before the message loop runs are held, not told at once.
    EXPECT_TRUE (alerts.empty());

    ASSERT_TRUE (quenloft_test::drainMessages());
    // Given after the bar has started telling, so it is told as it comes, after the held ones.
    model.giveNotice (LibraryJournal::Recovery::restoredHeading, "What the next change put back.");
    const std::vector<std::pair<juce::String, juce::String>> told {
        { LibraryJournal::Recovery::finishedHeading, "What the start finished." },
        { LibraryJournal::Recovery::restoredHeading, "What a change put back." },
        { LibraryJournal::Recovery::notRestoredHeading, "What a change kept aside." },
        { LibraryJournal::Recovery::restoredHeading, "What the next change put back." },
    };
    EXPECT_EQ (alerts, told);
    EXPECT_TRUE (model.noticesWaiting.empty());

    rig.bar.reset();
    // With no bar, the notice waits in the model's queue.
    model.giveNotice (LibraryJournal::Recovery::restoredHeading, "Told to no one yet.");
    EXPECT_EQ (alerts, told);
    ASSERT_EQ (model.noticesWaiting.size(), 1u);
}

// While the browser is open, the notices given beside a change are told through it; once it is
// closed, whether it had taken them over or was closed before its first message, nothing reaches
// it any more and the bar tells them again.
TEST (PresetBarNotices, ABrowserOnceClosedTellsNoNoticeAndTheBarDoesAgain)
{
    // Runs once with the browser closed after it took over a notice and once closed before its
    // first message, so both ways of closing are checked.
    for (const bool tookOver : { true, false })
    {
        SCOPED_TRACE (tookOver ? "closed once it had taken the notices over" : "closed before its first message");
        std::vector<juce::String> byBar, byBrowser;
        BarRig rig;
        rig.bar->showAlert = [&byBar] (const juce::String&, const juce::String& message) { byBar.push_back (message); };
        auto& model = rig.model();
        // The browser tells through the model's showAlert where one is set.
        model.showAlert = [&byBrowser] (const juce::String&, const juce::String& message) { byBrowser.push_back (message); };
        ASSERT_TRUE (quenloft_test::drainMessages());

        pressNameBox (*rig.bar);
        auto* close = closeButtonOf (rig.holder.child.get());
        ASSERT_NE (close, nullptr);
        if (tookOver)
        {
            // Letting messages run first lets the opened browser take the notices over before one
            // is given.
            ASSERT_TRUE (quenloft_test::drainMessages());
            model.giveNotice (LibraryJournal::Recovery::restoredHeading, "Told by the browser.");
            EXPECT_EQ (byBrowser, std::vector<juce::String> { "Told by the browser." });
        }
        close->onClick();
        ASSERT_EQ (rig.holder.child, nullptr);
        ASSERT_TRUE (quenloft_test::drainMessages());

        model.giveNotice (LibraryJournal::Recovery::notRestoredHeading, "Told by the bar.");
        EXPECT_EQ (byBar, std::vector<juce::String> { "Told by the bar." });
        // The browser told only the notice given while it was open, and in the second case
        // nothing.
        EXPECT_EQ (byBrowser.size(), tookOver ? 1u : 0u);
        EXPECT_TRUE (model.noticesWaiting.empty());
    }
}
