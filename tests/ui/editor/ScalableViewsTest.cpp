/*
 * Tests how the Scalable editor content switches between its views and what it does for dialogs, a
 * second sample, the live waveform view, texts, parameters, themes, focus, preset browser
 * refreshes, state restores, macro names, drop targets and the template and panic buttons. Each
 * test builds a ScalableRig on a real processor and usually switches it to a start view first.
 * Visibility is checked through the member groups below: allVisible compares a whole group with
 * one expected value. Work that the content posts to the message thread only shows up after
 * quenloft_test::drainMessages, so the tests check before and after that call.
 */
#include "ui/editor/ScalableTestSupport.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using scalable_test::ScalableRig;

namespace
{
// A name for failure messages paired with a reference to the component, so a list is valid only
// while its Scalable lives.
struct Member
{
    const char* what;
    const juce::Component& component;
};

// The Play view's components: shown only in view 0, as the table in EachViewShowsExactlyItsMembers
// expects.
std::vector<Member> playMembers (const Scalable& s)
{
    return { { "macroKnob1", s.macroKnob1 }, { "macroKnob2", s.macroKnob2 }, { "macroKnob3", s.macroKnob3 },
             { "macroKnob4", s.macroKnob4 }, { "playUnderlay", s.playUnderlay }, { "playLine1", s.playLine1 }, { "playLine2", s.playLine2 },
             { "playLine3", s.playLine3 } };
}

// The Design view's components: shown only in view 1, the layout the rig's first setBounds lays
// out.
std::vector<Member> designMembers (const Scalable& s)
{
    return { { "designUnderlayLeft", s.designUnderlayLeft }, { "designUnderlayRight", s.designUnderlayRight },
             { "rateKnob", s.rateKnob }, { "sizeKnob", s.sizeKnob }, { "gainKnob", s.gainKnob },
             { "panKnob", s.panKnob }, { "shapeKnob", s.shapeKnob }, { "scanKnob", s.scanKnob },
             { "scatterKnob", s.scatterKnob }, { "pitchKnob", s.pitchKnob }, { "position1Knob", s.position1Knob },
             { "position2Knob", s.position2Knob },
             { "rateModeButton", s.rateModeButton }, { "sizeModeButton", s.sizeModeButton },
             { "scanModeButton", s.scanModeButton }, { "scatterModeButton", s.scatterModeButton },
             { "pitchModeButton", s.pitchModeButton }, { "designLine1", s.designLine1 },
             { "designLine2", s.designLine2 }, { "designLine3", s.designLine3 }, { "designLine4", s.designLine4 },
             { "designLine5", s.designLine5 }, { "designLine6", s.designLine6 },
             { "grainCompressorPanel", s.grainCompressorPanel }, { "grainFilterPanel", s.grainFilterPanel },
             { "grainBlurPanel", s.grainBlurPanel }, { "grainEffectFrame1", s.grainEffectFrame1 },
             { "grainEffectFrame2", s.grainEffectFrame2 }, { "grainEffectFrame3", s.grainEffectFrame3 },
             { "designLabel1", s.designLabel1 }, { "designLabel2", s.designLabel2 } };
}

// The sample panel: shown in views 0 and 1 and hidden in view 2.
std::vector<Member> sampleMembers (const Scalable& s)
{
    return { { "sampleWindow", s.sampleWindow }, { "sampleFrame", s.sampleFrame } };
}

// The modulator tabs and the macros panel: shown in views 1 and 2 and hidden in view 0.
std::vector<Member> modulatorMembers (const Scalable& s)
{
    return { { "lfoTabs", s.lfoTabs }, { "macrosPanel", s.macrosPanel }, { "envelopeTabs", s.envelopeTabs },
             { "randomTabs", s.randomTabs }, { "midiTabs", s.midiTabs } };
}

// The effects page: shown only in view 2, which any number other than 0 and 1 also selects.
std::vector<Member> fxMembers (const Scalable& s) { return { { "fxView", s.fxView } }; }

// Components that stay visible in every view, and also before the first view switch.
std::vector<Member> everyViewMembers (const Scalable& s)
{
    return { { "presetBar", s.presetBar }, { "presetBarFrame", s.presetBarFrame }, { "popupHolder", s.popupHolder },
             { "voiceModeCombo", s.voiceModeCombo }, { "educationalTooltips", s.educationalTooltips },
             { "bottomStripFrame", s.bottomStripFrame }, { "panicButton", s.panicButton },
             { "templatesLabel", s.templatesLabel }, { "templatesIcon", s.templatesIcon },
             { "glideKnob", s.glideKnob }, { "glideLabel", s.glideLabel }, { "stripLine1", s.stripLine1 },
             { "dragComponent", s.dragComponent } };
}

::testing::AssertionResult allVisible (const std::vector<Member>& members, bool expected)
{
    // Collects the name of every member that differs, so one failure lists them all instead of
    // stopping at the first.
    juce::StringArray wrong;
    for (const auto& m : members)
        if (m.component.isVisible() != expected)
            wrong.add (m.what);
    if (wrong.isEmpty())
        return ::testing::AssertionSuccess();
    // With expected true the listed members were found hidden, with false they were found shown.
    return ::testing::AssertionFailure() << (expected ? "hidden: " : "shown: ") << wrong.joinIntoString (", ");
}

// A dialog as the preset bar puts one up.
void showDialog (Scalable& s)
{
    // In the tests below this dialog suspends the live view and calls popupHolder.onPopupShown
    // with true.
    s.popupHolder.setChild (std::make_unique<PresetSelectionComponent> (s.processor.presetBrowserModel, s.sourceInfo));
}
} // namespace

TEST (ScalableViewsTest, AFreshContentShowsOnlyWhatEveryViewShows)
{
    // No start view, so viewSelection is never called: currentView is already 1, yet no view group
    // is visible.
    ScalableRig rig (std::nullopt);
    const auto& s = *rig.content;
    EXPECT_EQ (s.currentView, 1);
    for (auto* group : { &playMembers, &designMembers, &sampleMembers, &modulatorMembers, &fxMembers })
        EXPECT_TRUE (allVisible ((*group) (s), false));
    EXPECT_TRUE (allVisible (everyViewMembers (s), true));
    EXPECT_FALSE (s.sampleDropWindow.isVisible());
    EXPECT_FALSE (s.pluginTooltip.isVisible());
    EXPECT_FALSE (s.presetBar.mainMenu.isVisible());
    // The main menu hangs on the content itself rather than on the preset bar.
    EXPECT_EQ (s.presetBar.mainMenu.getParentComponent(), &s);
    // Without a second sample the blocker shows from construction on.
    EXPECT_TRUE (s.secondSampleBlocker.isVisible());
}

TEST (ScalableViewsTest, EachViewShowsExactlyItsMembers)
{
    struct Case
    {
        // view is the number passed to viewSelection, stored the currentView it should leave
        // behind.
        int view, stored;
        bool play, design, sample, modulators, fx;
    };
    // 5 and -1 both end as view 2 with the effects page shown: numbers other than 0 and 1 fall
    // through to view 2.
    const Case cases[] = { { 0, 0, true, false, true, false, false },
                           { 1, 1, false, true, true, true, false },
                           { 2, 2, false, false, false, true, true },
                           { 5, 2, false, false, false, true, true },
                           { -1, 2, false, false, false, true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.view);
        // Every target view is reached from each start view, so visibility left over from any
        // earlier view would fail the check.
        for (int from : { 0, 1, 2 })
        {
            ScalableRig rig (from);
            rig.content->viewSelection (c.view);
            const auto& s = *rig.content;
            EXPECT_EQ (s.currentView, c.stored);
            EXPECT_TRUE (allVisible (playMembers (s), c.play));
            EXPECT_TRUE (allVisible (designMembers (s), c.design));
            EXPECT_TRUE (allVisible (sampleMembers (s), c.sample));
            EXPECT_TRUE (allVisible (modulatorMembers (s), c.modulators));
            EXPECT_TRUE (allVisible (fxMembers (s), c.fx));
            EXPECT_TRUE (allVisible (everyViewMembers (s), true));
            // The blocker follows the second sample only; no second sample here.
            EXPECT_TRUE (s.secondSampleBlocker.isVisible());
            // The morph slider stays hidden in every view while there is no second sample.
            EXPECT_FALSE (s.morphSlider.isVisible());
        }
    }
}

TEST (ScalableViewsTest, LeavingForPlayOrFxClosesAShownDialogAndDesignKeepsIt)
{
    struct Case
    {
        int view;
        bool closes;
    };
    // Only Play (0) and Fx (2) close a visible dialog; Design (1) keeps it open.
    for (const auto c : { Case { 0, true }, Case { 2, true }, Case { 1, false } })
    {
        SCOPED_TRACE (c.view);
        ScalableRig rig;
        auto& s = *rig.content;
        std::vector<bool> notices;
        // The wrapper keeps the content's own handler, so the suspension still happens, and
        // records each notice in order.
        auto suspend = s.popupHolder.onPopupShown;
        s.popupHolder.onPopupShown = [&] (bool shown) { notices.push_back (shown); suspend (shown); };
        showDialog (s);
        EXPECT_TRUE (s.isLiveViewSuspended());
        s.viewSelection (c.view);
        EXPECT_EQ (s.popupHolder.child == nullptr, c.closes);
        // Closing adds a second notice, false, after the true that showing the dialog gave.
        const std::vector<bool> expected = c.closes ? std::vector<bool> { true, false } : std::vector<bool> { true };
        EXPECT_EQ (notices, expected);
        // The live view stays suspended exactly as long as the dialog stays open.
        EXPECT_EQ (s.isLiveViewSuspended(), ! c.closes);
    }
}

TEST (ScalableViewsTest, AHiddenDialogIsNotClosedByAViewSwitch)
{
    ScalableRig rig;
    auto& s = *rig.content;
    showDialog (s);
    // The dialog is still held but hidden: a view switch closes only a visible child and sends no
    // notice for this one.
    s.popupHolder.child->setVisible (false);
    int notices = 0;
    s.popupHolder.onPopupShown = [&] (bool) { ++notices; };
    for (int view : { 0, 2 })
        s.viewSelection (view);
    EXPECT_NE (s.popupHolder.child, nullptr);
    EXPECT_EQ (notices, 0);
}

TEST (ScalableViewsTest, ThePresetBarsViewCallbackSwitchesAndStoresTheUnchangedNumber)
{
    ScalableRig rig;
    auto& s = *rig.content;
    // The preset bar's callback stores the number as given in the host's uiMode (5), while the
    // content itself lands on view 2.
    s.presetBar.viewChanged (5);
    EXPECT_EQ (s.currentView, 2);
    EXPECT_EQ (rig.host->uiMode, 5);
    s.presetBar.viewChanged (0);
    EXPECT_EQ (s.currentView, 0);
    EXPECT_EQ (rig.host->uiMode, 0);
    // The editor's own switch stores nothing.
    s.viewSelection (1);
    EXPECT_EQ (rig.host->uiMode, 0);
}

TEST (ScalableViewsTest, TheSecondSampleDecidesTheMorphSliderAndTheBlocker)
{
    ScalableRig rig;
    auto& s = *rig.content;
    // Points in content coordinates at base size, over the position-2 knob in Design and over
    // where the morph slider sits.
    const juce::Point<int> onPosition2 { 530, 600 }, onMorph { 740, 200 };

    // Without a second sample the blocker takes the clicks on the position-2 knob in Design, and
    // the morph slider neither shows nor catches anything under the sample panel.
    EXPECT_FALSE (s.hasSecondSample);
    // The blocker is found above the knob, so it takes the clicks meant for it.
    EXPECT_EQ (s.getComponentAt (onPosition2), &s.secondSampleBlocker);
    EXPECT_FALSE (s.position2Knob.isEnabled());
    // The unusable knob is drawn at half opacity as well as disabled.
    EXPECT_NEAR (s.position2Knob.getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (s.morphSlider.isVisible());

    // Elsewhere the blocker lets clicks through to what that view shows.
    for (int view : { 0, 2 })
    {
        SCOPED_TRACE (view);
        s.viewSelection (view);
        EXPECT_TRUE (s.secondSampleBlocker.isVisible());
        // The blocker stays visible in views 0 and 2, yet the hit test there finds something else
        // at the same point.
        EXPECT_NE (s.getComponentAt (onPosition2), &s.secondSampleBlocker);
    }

    s.viewSelection (1);
    // Does what the editor does for a loaded slot 2: the flag, updateMorphExistence, then a fresh
    // layout.
    rig.setSecondSample (true);
    EXPECT_TRUE (s.hasSecondSample);
    EXPECT_FALSE (s.secondSampleBlocker.isVisible());
    EXPECT_TRUE (s.position2Knob.isEnabled());
    EXPECT_FLOAT_EQ (s.position2Knob.getAlpha(), 1.0f);
    // The hit may land on a child of the knob, hence isParentOf.
    EXPECT_TRUE (s.position2Knob.isParentOf (s.getComponentAt (onPosition2)));
    EXPECT_TRUE (s.morphSlider.isVisible());
    // Either the slider itself or one of its children counts as a hit.
    EXPECT_TRUE (s.morphSlider.isParentOf (s.getComponentAt (onMorph)) || s.getComponentAt (onMorph) == &s.morphSlider);

    // Slot 2 emptied again: the slider goes with it, also after further view switches.
    rig.setSecondSample (false);
    EXPECT_FALSE (s.morphSlider.isVisible());
    // A switch away and back to Design must not bring the slider back while slot 2 is empty.
    s.viewSelection (0);
    s.viewSelection (1);
    EXPECT_FALSE (s.morphSlider.isVisible());
    EXPECT_EQ (s.getComponentAt (onPosition2), &s.secondSampleBlocker);
}

TEST (ScalableViewsTest, TheLiveViewStaysSuspendedUntilEverySuspenderHasResumed)
{
    // Both display paths: the software path shows or hides the waveform, the OpenGL path sets the
    // visualizer's atomic displayAllowed flag.
    for (bool software : { false, true })
    {
        SCOPED_TRACE (software ? "software view" : "OpenGL");
        ScalableRig rig;
        auto& s = *rig.content;
        auto& window = s.sampleWindow;
        window.softwareView = software;
        // Applies the changed softwareView before the first check, so live() reads the mode under
        // test.
        s.applyLiveViewState();
        auto live = [&] { return software ? window.waveform.isVisible() : window.glslVisualizer.displayAllowed.load(); };
        ASSERT_TRUE (live());

        const juce::StringArray files { "/tmp/kick.wav" };
        // Three separate suspenders; the live view comes back only once each of them has resumed.
        showDialog (s);               // dialog
        s.fileDragEnter (files, 100, 100); // file drag
        s.suspendLiveView();           // the editor's overlay
        EXPECT_FALSE (live());

        s.fileDragExit (files);
        // Each suspender counts once, so its repeated resume cannot undo another suspender's hold.
        s.fileDragExit (files); // a second exit restores nothing more
        EXPECT_FALSE (live());
        s.popupHolder.closeChild();
        s.popupHolder.closeChild(); // the preset bar closes unconditionally
        EXPECT_FALSE (live());
        s.resumeLiveView();
        EXPECT_TRUE (live());
        s.resumeLiveView(); // nothing left to resume
        EXPECT_TRUE (live());
        // In OpenGL mode the waveform stays hidden even while the view is live.
        EXPECT_EQ (window.waveform.isVisible(), software);
    }
}

TEST (ScalableViewsTest, TemplateAndPanicButtonsCarryTheirTexts)
{
    ScalableRig rig;
    const auto& s = *rig.content;
    // Ordered as templateButtons: button i is named "Template " plus text i, and that text is also
    // its tooltip.
    const char* tooltips[] = { "Grain", "Tonal", "Stretch", "Slice", "Chaos", "Rhythmic", "Init" };
    for (size_t i = 0; i < 7; ++i)
    {
        // The getters are not const, so the const content's buttons are cast to reach them.
        auto& b = const_cast<RDrawableButton&> (s.templateButtons[i]);
        EXPECT_EQ (b.getName(), juce::String ("Template ") + tooltips[i]);
        EXPECT_EQ (b.getTooltipText(), tooltips[i]);
        EXPECT_NE (b.getEducationalTooltipText(), RDrawableButton::unsetText);
        EXPECT_NE (b.getNormalImage(), nullptr);
    }
    EXPECT_EQ (const_cast<RDrawableButton&> (s.templateButtons[6]).getEducationalTooltipText(), "Load Init preset");
    EXPECT_EQ (s.panicButton.title, "PANIC");
    EXPECT_EQ (s.panicButton.educationalText, "Stop all active grains and voices");
    EXPECT_EQ (s.panicButton.iconColour, s.sourceInfo.colour (47));
    EXPECT_EQ (s.voiceModeCombo.getItemText (0), "MONO");
    EXPECT_EQ (s.voiceModeCombo.getNumItems(), 3);
    // Combo ids start at 1, so the parameter's index 0 is id 1.
    EXPECT_EQ (s.voiceModeCombo.getSelectedId(), rig.host->host.voiceBehavior->getIndex() + 1);
}

TEST (ScalableViewsTest, TheGlideKnobAndTheVoiceModeWriteTheirParameters)
{
    ScalableRig rig;
    auto& s = *rig.content;
    // A synchronous notification writes the parameter before the check runs.
    s.glideKnob.setValue (0.75, juce::sendNotificationSync);
    EXPECT_NEAR (rig.host->host.set.pitchSlideAmount->get(), 0.75f, 1e-6f);
    // Id 1 is index 0, the combo's first item, "MONO".
    s.voiceModeCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (rig.host->host.voiceBehavior->getIndex(), 0);
}

TEST (ScalableViewsTest, AThemeChangeRecoloursTheLabelsAndIcons)
{
    ScalableRig rig;
    auto& s = *rig.content;
    rig.host->host.palettePicker->setValueNotifyingHost (1.0f);
    // The theme change reaches the labels only once queued messages have run.
    quenloft_test::drainMessages();
    EXPECT_EQ (s.designLabel1.findColour (juce::Label::textColourId), juce::Colour (0xff62748e));
    EXPECT_EQ (s.templatesLabel.findColour (juce::Label::textColourId), juce::Colour (0xff708195));
    EXPECT_EQ (s.glideLabel.findColour (juce::Label::textColourId), juce::Colour (0xff708195));
    ASSERT_NE (s.templatesIcon.drawable, nullptr);
    // replaceColour succeeds only if the icon holds that colour, so this shows the icon was
    // recoloured to the labels' text colour.
    EXPECT_TRUE (s.templatesIcon.drawable->replaceColour (juce::Colour (0xff708195), juce::Colours::red));
}

TEST (ScalableViewsTest, DisableFocusClearsEveryDescendantButNotTheRoot)
{
    juce::Component root, child, grandChild;
    root.addAndMakeVisible (child);
    child.addAndMakeVisible (grandChild);
    for (auto* c : { &root, &child, &grandChild })
    {
        c->setWantsKeyboardFocus (true);
        c->setMouseClickGrabsKeyboardFocus (true);
    }
    // Keeps the flags of the component passed in and clears both flags on its descendants at every
    // depth.
    Scalable::disableFocus (root);
    EXPECT_TRUE (root.getWantsKeyboardFocus());
    for (auto* c : { &child, &grandChild })
    {
        EXPECT_FALSE (c->getWantsKeyboardFocus());
        EXPECT_FALSE (c->getMouseClickGrabsKeyboardFocus());
    }
}

TEST (ScalableViewsTest, TheBrowserRefreshReachesOnlyAnOpenPresetBrowser)
{
    ScalableRig rig;
    auto& s = *rig.content;
    // With no child open the call must not fail.
    s.presetBar.updateBrowserPosition(); // nothing open: nothing happens
    // A child that is not a PresetSelectionComponent; the refresh must pass over it.
    s.popupHolder.setChild (std::make_unique<juce::Component>());
    s.presetBar.updateBrowserPosition();
    showDialog (s);
    auto* browser = dynamic_cast<PresetSelectionComponent*> (s.popupHolder.child.get());
    ASSERT_NE (browser, nullptr);

    // The refresh shows the current preset's pack again in the description.
    auto& model = s.processor.presetBrowserModel;
    // The pack is the part before the slash: "Somepack/Some preset.<extension>" gives "Somepack".
    model.lastPresetPackNName = "Somepack/Some preset." + model.presetExtension;
    s.presetBar.updateBrowserPosition();
    EXPECT_EQ (browser->description.packText, "Somepack");
}

TEST (ScalableViewsTest, ARestoreOnAnyThreadOnlyPostsTheRefreshAndAGoneContentIgnoresIt)
{
    ScalableRig rig;
    juce::StringArray refreshes;
    rig.content->afterStateRestored = [&] (const juce::String& name) { refreshes.add (name); };

    // A host restores on a thread of its own: the texts travel with the post, and the message
    // thread reads nothing the restore may be writing.
    juce::MemoryBlock state;
    // The state is saved with "From A Host", then the shown name goes back to "init", so the
    // callback's text can only come from the restored state.
    rig.host->setPresetNameShown ("From A Host");
    rig.host->getStateInformation (state);
    rig.host->setPresetNameShown ("init");
    // Joined before any check: the restore itself calls nothing on the content, it only posts.
    std::thread restorer ([&] { rig.host->setStateInformation (state.getData(), (int) state.getSize()); });
    restorer.join();
    EXPECT_TRUE (refreshes.isEmpty());
    quenloft_test::drainMessages();
    EXPECT_EQ (refreshes, juce::StringArray ("From A Host"));

    rig.host->setStateInformation (state.getData(), (int) state.getSize());
    // The content is destroyed while a refresh is still posted; draining must not reach it, so the
    // count stays 1.
    rig.content.reset();
    quenloft_test::drainMessages();
    EXPECT_EQ (refreshes.size(), 1);
    // Gone, it is no listener any more: a later restore reaches nothing.
    rig.host->setStateInformation (state.getData(), (int) state.getSize());
    quenloft_test::drainMessages();
    EXPECT_EQ (refreshes.size(), 1);
}

// Every editor of the processor hears a restore; closing one leaves the other listening.
TEST (ScalableViewsTest, TwoContentsBothShowARestoredStatesTexts)
{
    // Starts in Play, where the macro knobs show.
    ScalableRig rig (0);
    // A second content on the same processor and OpenGL context, never laid out or shown.
    auto second = std::make_unique<Scalable> (*rig.host, rig.host->parameters, rig.openGLContext, rig.host->sampleBrowserModel,
                                              rig.host->samplePlayer);
    juce::StringArray names1, names2;
    rig.content->afterStateRestored = [&] (const juce::String& name) { names1.add (name); };
    second->afterStateRestored = [&] (const juce::String& name) { names2.add (name); };

    const auto restoreWith = [&] (const juce::String& preset, const juce::String& macro)
    {
        juce::MemoryBlock state;
        rig.host->setPresetNameShown (preset);
        rig.host->setMacroText (0, macro);
        rig.host->getStateInformation (state);
        // Resetting the text before the restore means "SHARED" can only reach the labels through
        // the restored state.
        rig.host->setMacroText (0, "MACRO 1");
        rig.host->setStateInformation (state.getData(), (int) state.getSize());
        quenloft_test::drainMessages();
    };

    restoreWith ("Both", "SHARED");
    EXPECT_EQ (names1, juce::StringArray ("Both"));
    EXPECT_EQ (names2, juce::StringArray ("Both"));
    EXPECT_EQ (rig.content->macroKnob1.nameLabel.getText(), "SHARED");
    EXPECT_EQ (second->macroKnob1.nameLabel.getText(), "SHARED");

    // The first content goes; the second must still hear the next restore.
    rig.content.reset();
    restoreWith ("Second Only", "STILL HEARD");
    EXPECT_EQ (names2, juce::StringArray ({ "Both", "Second Only" }));
    EXPECT_EQ (second->macroKnob1.nameLabel.getText(), "STILL HEARD");
}

TEST (ScalableViewsTest, AnEditedMacroNameIsUpperCasedCutTo16AndStored)
{
    struct Case
    {
        int macro;
        juce::String typed, shown;
    };
    // Upper-cased, then cut to 16 characters: the 22 characters of "a lower case name here" become
    // "A LOWER CASE NAM". An empty name stays empty.
    const Case cases[] = { { 1, "a lower case name here", "A LOWER CASE NAM" },   // 22 characters
                           { 0, "twenty three chars long", "TWENTY THREE CHA" }, // 23
                           { 3, "exactly sixteen!", "EXACTLY SIXTEEN!" },
                           { 2, "short", "SHORT" },
                           { 2, "", "" } };
    ScalableRig rig (0);
    auto& s = *rig.content;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // macroKnobs() is ordered macro 1 to 4, so index c.macro selects macroKnob(c.macro + 1).
        auto& label = s.macroKnobs()[(size_t) c.macro]->nameLabel;
        label.setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (label.getText(), c.shown);
        // The processor stores the same cut text at the same index.
        EXPECT_EQ (rig.host->macroTexts[(size_t) c.macro], c.shown);
    }
    EXPECT_TRUE (s.macroKnob2.nameLabel.isEditableOnDoubleClick());
    EXPECT_FALSE (s.macroKnob2.nameLabel.isEditableOnSingleClick());
}

TEST (ScalableViewsTest, MacroNamesFromARestoredStateAreShownUnchangedAfterThePostedRefresh)
{
    ScalableRig rig (0);
    auto& s = *rig.content;
    EXPECT_EQ (s.macroKnob1.nameLabel.getText(), "MACRO 1");

    juce::MemoryBlock state;
    // Restored names skip the editing rule: the 22-character name and the mixed case come back
    // whole.
    rig.host->macroTexts = { "soft pad", "a very long macro name", "", "Mixed Case" };
    rig.host->getStateInformation (state);
    rig.host->macroTexts = { "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" };
    rig.host->setStateInformation (state.getData(), (int) state.getSize());

    // The restore only posts the refresh, so the label keeps its old text until the messages run.
    EXPECT_EQ (s.macroKnob1.nameLabel.getText(), "MACRO 1"); // not before the message thread runs
    quenloft_test::drainMessages();
    EXPECT_EQ (s.macroKnob1.nameLabel.getText(), "soft pad");
    EXPECT_EQ (s.macroKnob2.nameLabel.getText(), "a very long macro name");
    EXPECT_EQ (s.macroKnob3.nameLabel.getText(), "");
    EXPECT_EQ (s.macroKnob4.nameLabel.getText(), "Mixed Case");
}

TEST (ScalableViewsTest, TheKnobsOfTheGrainPageTakeDroppedSourcesAndTheMacroKnobsDoNot)
{
    ScalableRig rig;
    auto& s = *rig.content;
    // The drag-and-drop manager's targets, with dragComponent first.
    const auto& d = s.dragAndDropManager.destinations;
    ASSERT_FALSE (d.empty());
    EXPECT_EQ (d.front(), &s.dragComponent);
    for (auto* knob : s.dropTargetKnobs())
        EXPECT_EQ (std::count (d.begin(), d.end(), knob), 1) << knob->name;
    for (auto* knob : s.macroKnobs())
        EXPECT_EQ (std::count (d.begin(), d.end(), knob), 0) << knob->name;
    EXPECT_EQ (std::count (d.begin(), d.end(), &s.morphSlider), 1);
}

TEST (ScalableViewsTest, TemplateButtonsAskForTheirTemplateAndPanicForAFadedStop)
{
    struct Case
    {
        size_t button;
        const char* preset;
    };
    // The Init button, index 6, asks for "init"; the others ask for "Template " plus their name,
    // and each one from the "factory" pack.
    for (const auto c : { Case { 0, "Template Grain" }, Case { 5, "Template Rhythmic" }, Case { 6, "init" } })
    {
        SCOPED_TRACE (c.preset);
        ScalableRig rig;
        rig.content->templateButtons[c.button].triggerClick();
        // The request is checked after the queued messages have run.
        quenloft_test::drainMessages();
        EXPECT_EQ (rig.host->presetsFadeProcessor.pendingPresetName, c.preset);
        EXPECT_EQ (rig.host->presetsFadeProcessor.pendingPackName, "factory");
    }

    // The pointer finds each button over its whole cell: the help icon beside the Init button
    // takes no clicks from it.
    ScalableRig rig;
    // The centre, the last pixel inside the bottom-right corner and the top-left corner of each
    // button must all hit the button itself.
    for (auto& button : rig.content->templateButtons)
        for (const auto at : { button.getBounds().getCentre(), button.getBounds().getBottomRight() - juce::Point<int> (1, 1),
                               button.getPosition() })
            EXPECT_EQ (rig.content->getComponentAt (at), &button) << button.getName() << " at " << at.toString();

    EXPECT_FALSE (rig.host->swapFadeOutRequested.load());
    // Panic only raises the processor's swapFadeOutRequested flag, the fade-out the test name
    // calls a faded stop.
    rig.content->panicButton.onClick();
    EXPECT_TRUE (rig.host->swapFadeOutRequested.load());
}
