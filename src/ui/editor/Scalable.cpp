/*
 * Builds and lays out the editor's content: a preset bar on top, a bottom strip, and three views
 * (play, design, effects) that share the sample panel and a right-hand column of modulator panels.
 * The constructor runs its build steps in a fixed order: shared-timer displays, view children,
 * overlays, strip, callbacks, texts, looks and colours. viewSelection sets currentView, shows that
 * view's children and calls resized, which lays out only that view at fixed pixel positions. A
 * shown dialog and a file drag both add to one suspension counter that pauses the live waveform
 * and shader display. State restores are stored under a spin lock and applied later on the message
 * thread by an async update.
 */
#include "ui/editor/Scalable.h"

#include "ui/widgets/TextFitting.h"

#include <BinaryData.h>

namespace
{
// createFromImageData gives null for data it cannot parse, so every caller checks the result
// before using it.
std::unique_ptr<juce::Drawable> iconFrom (const void* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// The icon with its white-at-40 % strokes in the given colour.
std::unique_ptr<juce::Drawable> recolouredIcon (const void* data, int size, juce::Colour colour)
{
    // Each call parses a fresh drawable, so recolouring it never changes the colours of another
    // icon.
    auto icon = iconFrom (data, size);
    // A null icon is handed back untouched.
    if (icon != nullptr)
        icon->replaceColour (juce::Colour (0x66ffffff), colour);
    return icon;
}

// Fills a combo box with the parameter's choices, upper-cased, ids from 1, before an attachment
// shows the current one.
juce::ComboBox& withChoiceItems (juce::ComboBox& box, const juce::AudioParameterChoice& choice)
{
    // Ids start at 1 because a ComboBox reserves 0 for "no item": choice index i gets id i + 1, so
    // choices {"a", "b"} become ids 1 and 2.
    for (int i = 0; i < choice.choices.size(); ++i)
        box.addItem (choice.choices[i].toUpperCase(), i + 1);
    return box;
}

// The same lookup serves the tooltips, OpenGL, MIDI CC and MIDI learn switches; the pointer is
// passed on exactly as the settings tree returns it.
juce::AudioParameterBool* settingsSwitch (DravikAudioProcessor& p, const char* id)
{
    return p.settingsTree.getSwitch (id);
}

// The strip's label font, at 17 px unless the text needs a smaller one to fit the label whole. The
// strip has room in height but not in width, so its labels may go lower than other texts rather
// than be narrowed.
void setStripFont (juce::Label& label, const SourceInfo& source)
{
    constexpr float height = 17.0f, minimumHeight = 10.0f;
    // The width inside the label's border; setTexts sets a zero border, so for the templates label
    // laid out at 62 px this is 62.
    const auto available = (float) label.getBorderSize().subtractedFrom (label.getLocalBounds()).getWidth();
    const auto font = TextFitting::fitFont (source.interfaceFont (height).withExtraKerningFactor (0.1f), label.getText(),
                                            available, minimumHeight);
    // Compared first, so the same font is not set again on every resize pass that calls this.
    if (label.getFont() != font)
        label.setFont (font);
}

// The template buttons scale their images to fit inside the button.
constexpr auto fitted = juce::DrawableButton::ImageFitted;
} // namespace

// Button names, also the names passed to loadTemplate; tooltipTexts and helpTexts in setTexts and
// the icon table in manageColors use the same index order, so all four must stay in step.
const std::array<const char*, 7> Scalable::templateNames { "Template Grain", "Template Tonal", "Template Stretch",
                                                           "Template Slice", "Template Chaos", "Template Rhythmic",
                                                           "Template Init" };

// The initializers hand most members the shared sourceInfo, timerService and dragAndDropManager.
// voiceModeCombo is filled by withChoiceItems inside the attachment's argument, so the items exist
// before the attachment is constructed.
Scalable::Scalable (DravikAudioProcessor& p, Parameters& params, juce::OpenGLContext& openGLContext,
                    SampleBrowserModel& sampleBrowserModel, SamplePlayer& samplePlayer)
    : processor (p),
      parameters (params),
      sourceInfo (p.host.palettePicker, [this] { repaint(); }),
      dragComponent (dragAndDropManager, sourceInfo, timerService),
      sampleWindow (p, &params, sourceInfo, *p.host.set.position1, *p.host.set.position2, openGLContext,
                    sampleBrowserModel, samplePlayer),
      morphSlider (&params, sourceInfo, timerService, dragAndDropManager, 17, *p.host.set.morph, "morph", 0.5f),
      morphScalingConnection (*p.host.set.morph, morphSlider.scalingCombo, morphSlider),
      grainCompressorPanel ("g-comp", *p.host.set.compressorVertical, *p.host.set.compressorHorizontal, "vert", "hori",
                            &params, timerService, dragAndDropManager, p.host.set.compressorType,
                            p.host.set.compressorOnOff, sourceInfo),
      grainFilterDisplay (sourceInfo, p.host.set.filterCutoff, p.host.set.filterResonance, p.host.set.filterType,
                          timerService),
      grainFilterPanel ("g-filter", *p.host.set.filterCutoff, *p.host.set.filterResonance, "cutoff", "res", &params,
                        timerService, dragAndDropManager, p.host.set.filterType, p.host.set.filterOnOff, sourceInfo,
                        &grainFilterDisplay),
      grainBlurPanel ("g-blur", *p.host.set.blurFeedback, *p.host.set.blurWarp, "feed", "warp", &params, timerService,
                      dragAndDropManager, p.host.set.blurType, p.host.set.blurOnOff, sourceInfo),
      voiceModeAttachment (*p.host.voiceBehavior, withChoiceItems (voiceModeCombo, *p.host.voiceBehavior)),
      macrosPanel (sourceInfo, &params, dragAndDropManager),
      lfoPanel1 (&params.lfoShape1, sourceInfo, *p.host.set.lfoRate[0], *p.host.set.lfoGain[0], *p.host.set.lfoPhase[0],
                 *p.host.set.lfoModulus[0], &params, dragAndDropManager, timerService),
      lfoPanel2 (&params.lfoShape2, sourceInfo, *p.host.set.lfoRate[1], *p.host.set.lfoGain[1], *p.host.set.lfoPhase[1],
                 *p.host.set.lfoModulus[1], &params, dragAndDropManager, timerService),
      lfoPanel3 (&params.lfoShape3, sourceInfo, *p.host.set.lfoRate[2], *p.host.set.lfoGain[2], *p.host.set.lfoPhase[2],
                 *p.host.set.lfoModulus[2], &params, dragAndDropManager, timerService),
      lfoTabs (sourceInfo, { &lfoPanel1, &lfoPanel2, &lfoPanel3 }, { 1, 2, 3 }, { "lfo1", "lfo2", "lfo3" },
               { "Click and drag to assign modulation sources to parameters",
                 "Click and drag to assign modulation sources to parameters",
                 "Click and drag to assign modulation sources to parameters" },
               dragAndDropManager),
      envelopePanel1 (sourceInfo, *p.host.set.envelopeAttack[0], *p.host.set.envelopeDecay[0],
                      *p.host.set.envelopeSustain[0], *p.host.set.envelopeRelease[0], *p.host.set.attackTension[0],
                      *p.host.set.decayTension[0], *p.host.set.releaseTension[0], params.envelope1, &params,
                      dragAndDropManager, timerService, p.grainTiedToAmpEnv),
      envelopePanel2 (sourceInfo, *p.host.set.envelopeAttack[1], *p.host.set.envelopeDecay[1],
                      *p.host.set.envelopeSustain[1], *p.host.set.envelopeRelease[1], *p.host.set.attackTension[1],
                      *p.host.set.decayTension[1], *p.host.set.releaseTension[1], params.envelope2, &params,
                      dragAndDropManager, timerService, nullptr),
      envelopePanel3 (sourceInfo, *p.host.set.envelopeAttack[2], *p.host.set.envelopeDecay[2],
                      *p.host.set.envelopeSustain[2], *p.host.set.envelopeRelease[2], *p.host.set.attackTension[2],
                      *p.host.set.decayTension[2], *p.host.set.releaseTension[2], params.envelope3, &params,
                      dragAndDropManager, timerService, nullptr),
      envelopeTabs (sourceInfo, { &envelopePanel1, &envelopePanel2, &envelopePanel3 }, { 4, 5, 6 },
                    { "env1", "env2", "env3" },
                    { "Click and drag to assign modulation sources to parameters",
                      "Click and drag to assign modulation sources to parameters",
                      "Click and drag to assign modulation sources to parameters" },
                    dragAndDropManager),
      presetBar (p, p.presetBrowserModel, sourceInfo, p.levelControl, popupHolder, p.host.palettePicker,
                 [this] (int view)
                 {
                     // The view picked in the preset bar is switched first, then stored in
                     // processor.uiMode.
                     viewSelection (view);
                     processor.uiMode = view;
                 },
                 p.host.globalGain, settingsSwitch (p, SettingsTree::tooltipsId), p.limiterOnOff, p.fxOnOff,
                 settingsSwitch (p, SettingsTree::openGLId), juce::JUCEApplicationBase::isStandaloneApp(),
                 settingsSwitch (p, SettingsTree::midiCCId), settingsSwitch (p, SettingsTree::midiLearnId)),
      randomRemap1 (sourceInfo, p.transporter.random1Curve, p.host.set.rand1Amount, p.host.set.rand1Smoothing,
                    timerService, &params, dragAndDropManager, true),
      randomRemap2 (sourceInfo, p.transporter.random2Curve, p.host.set.rand2Amount, p.host.set.rand2Smoothing,
                    timerService, &params, dragAndDropManager, true),
      cachedRandomRemap (sourceInfo, p.transporter.cachedRandomCurve, p.host.set.cachedRandomAmount,
                         p.host.set.cachedRandomSmoothing, timerService, &params, dragAndDropManager, true),
      followerRemap (sourceInfo, p.transporter.envelopeFollowerCurve, p.host.set.envFAmount, p.host.set.envFSmoothing,
                     timerService, &params, dragAndDropManager, true),
      randomTabs (sourceInfo, { &randomRemap1, &randomRemap2, &cachedRandomRemap, &followerRemap }, { 7, 8, 13, 14 },
                  { "rnd1", "rnd2", "cRnd", "envF" },
                  { "Generate a unique random signal per grain for each linked parameter",
                    "Generate a unique random signal per grain for each linked parameter",
                    "Assign the same random signal to each linked parameter",
                    "Use the amplitude envelope of sample 1 as a modulation source" },
                  dragAndDropManager),
      noteRemap (sourceInfo, p.transporter.noteNumberCurve, p.host.set.noteNumberAmount, p.host.set.noteNumberAmount,
                 timerService, &params, dragAndDropManager, false),
      velocityRemap (sourceInfo, p.transporter.velocityCurve, p.host.set.noteVelocityAmount,
                     p.host.set.noteVelocityAmount, timerService, &params, dragAndDropManager, false),
      modWheelRemap (sourceInfo, p.transporter.modWheelCurve, p.host.set.modKnobAmount, p.host.set.modKnobAmount,
                     timerService, &params, dragAndDropManager, false),
      pitchWheelRemap (sourceInfo, p.transporter.pitchWheelCurve, p.host.set.pitchKnobAmount,
                       p.host.set.pitchKnobAmount, timerService, &params, dragAndDropManager, false),
      midiTabs (sourceInfo, { &noteRemap, &velocityRemap, &modWheelRemap, &pitchWheelRemap }, { 9, 10, 11, 12 },
                { "note", "velo", "mod", "pitch" },
                { "Use the incoming MIDI note value", "Use the incoming MIDI note velocity",
                  "Use the controller modwheel position", "Use the controller pitchwheel position" },
                dragAndDropManager),
      fxView (p.fxModel.get(), &params, sourceInfo, timerService, dragAndDropManager),
      educationalTooltips (sourceInfo, settingsSwitch (p, SettingsTree::tooltipsId)),
      templateButtons { { RDrawableButton (templateNames[0], fitted), RDrawableButton (templateNames[1], fitted),
                          RDrawableButton (templateNames[2], fitted), RDrawableButton (templateNames[3], fitted),
                          RDrawableButton (templateNames[4], fitted), RDrawableButton (templateNames[5], fitted),
                          RDrawableButton (templateNames[6], fitted) } },
      glideAttachment (*p.host.set.pitchSlideAmount, glideKnob)
{
    // The sample panel's displays go onto the shared timer before any child is added.
    driveDisplaysFromSharedTimer();
    // Views come before overlays and the strip because each added child stacks above those added
    // earlier, so the tooltips and the drag layer end up above the views.
    buildViews();
    buildOverlays();
    // Reads whether a second sample is loaded, so position2Knob, the blocker and the morph slider
    // start in the matching state before any layout.
    updateMorphExistence();
    buildBottomStrip();
    wireControls();
    setTexts();
    setLooks();
    // The template buttons receive their images here for the first time; until this runs they have
    // none.
    manageColors();
}

void Scalable::driveDisplaysFromSharedTimer()
{
    // The sample panel's displays tick with the controls, on the one shared timer.
    sampleWindow.glslVisualizer.driveFrom (timerService);
    // Each display is handed the same timerService that the tooltip polls and rateKnob are
    // registered with.
    sampleWindow.waveform.grainView1.driveFrom (timerService);
    sampleWindow.waveform.grainView2.driveFrom (timerService);
    sampleWindow.fileManagement1.grainContent.driveFrom (timerService);
    sampleWindow.fileManagement2.grainContent.driveFrom (timerService);
}

void Scalable::buildViews()
{
    // Children in their stacking order, most of them hidden until a view shows them.
    addChildComponent (fxView);
    // The design view's lines stay hidden until visibilityDesign shows them.
    for (auto* line : { &designLine1, &designLine2, &designLine3, &designLine4, &designLine5, &designLine6 })
        addChildComponent (line);
    addChildComponent (position1Knob);
    addChildComponent (position2Knob);
    addChildComponent (secondSampleBlocker);
    // The blocker is drawn fully transparent but still takes hits: over a disabled position2Knob
    // it catches the presses meant for it, once resized enables its clicks in the design view.
    secondSampleBlocker.setAlpha (0.0f);
    addChildComponent (designLabel1);
    addChildComponent (designLabel2);
    for (auto* knob : macroKnobs())
        addChildComponent (knob);
    // The background plates go behind everything, so that the controls laid on them show.
    addChildComponent (playUnderlay, 0);
    for (auto* line : { &playLine1, &playLine2, &playLine3 })
        addChildComponent (line);

    for (auto* c : std::initializer_list<juce::Component*> { &rateKnob, &rateModeButton, &sizeKnob, &sizeModeButton,
                                                             &gainKnob, &morphSlider, &panKnob, &shapeKnob, &scanKnob,
                                                             &scanModeButton, &scatterKnob, &scatterModeButton,
                                                             &pitchKnob, &pitchModeButton })
        addChildComponent (c);

    // Like playUnderlay these go to index 0, below every child; the play and design views never
    // show at the same time, so their relative order never shows.
    addChildComponent (designUnderlayLeft, 0);
    addChildComponent (designUnderlayRight, 0);
    for (auto* c : std::initializer_list<juce::Component*> { &sampleWindow, &sampleFrame, &lfoTabs, &macrosPanel, &envelopeTabs,
                                                             &randomTabs, &midiTabs })
        addChildComponent (c);

    // The voice mode combo lives in the bottom strip and stays visible in every view.
    addAndMakeVisible (voiceModeCombo);

    addAndMakeVisible (presetBar);
    addAndMakeVisible (presetBarFrame);
    // Added after the preset bar, so a dialog lies above it; the holder itself passes clicks
    // through.
    addAndMakeVisible (popupHolder);

    // Nothing built so far takes keyboard focus; children added later keep their own settings,
    // and the macro names, made editable with the wiring, can still take it while they are edited.
    disableFocus (*this);
    setAlwaysOnTop (false);
    setWantsKeyboardFocus (false);
}

void Scalable::buildOverlays()
{
    // The effect panels and frames stay hidden until the design view; the drop window shows only
    // during a file drag over that view.
    for (auto* c : std::initializer_list<juce::Component*> { &grainFilterPanel, &grainCompressorPanel, &grainBlurPanel,
                                                             &grainEffectFrame2, &grainEffectFrame1,
                                                             &grainEffectFrame3, &sampleDropWindow })
        addChildComponent (c);
    // The drag layer is added after the views so it stacks over them; each layout brings it to the
    // front again.
    addAndMakeVisible (dragComponent);
    // paint fills the whole area, so nothing behind this component needs drawing.
    setOpaque (true);

    // Added hidden: the tooltip shows itself from its poll when a client is hovered.
    addChildComponent (pluginTooltip);
    addAndMakeVisible (educationalTooltips);
    addAndMakeVisible (bottomStripFrame);
    // Always-on-top keeps it above children added later, such as those of the bottom strip.
    pluginTooltip.setAlwaysOnTop (true);
    // The failure line names the file that did not load or play: a header's box never hides it.
    pluginTooltip.keepClearOf (sampleWindow.failureLine);
}

void Scalable::buildBottomStrip()
{
    addChildComponent (presetBar.mainMenu);

    for (auto* line : { &stripLine1, &stripLine2, &stripLine3 })
        addAndMakeVisible (line);
    // The strip's separators, panic button, templates, glide knob and label are visible in every
    // view; sizeEducationalTooltips places them.
    addAndMakeVisible (panicButton);
    addAndMakeVisible (templatesLabel);
    for (auto& button : templateButtons)
        addAndMakeVisible (button);
    addAndMakeVisible (templatesIcon);
    addAndMakeVisible (glideKnob);
    addAndMakeVisible (glideLabel);
}

void Scalable::wireControls()
{
    // The same ten knobs from dropTargetKnobs are removed again in the destructor, so adding and
    // removing stay paired.
    for (auto* knob : dropTargetKnobs())
        dragAndDropManager.addDestinationListener (knob);

    const std::pair<HoverOverButton*, RBigKnob*> modeButtons[] = { { &rateModeButton, &rateKnob },
                                                                   { &sizeModeButton, &sizeKnob },
                                                                   { &scanModeButton, &scanKnob },
                                                                   { &scatterModeButton, &scatterKnob },
                                                                   { &pitchModeButton, &pitchKnob } };
    for (auto [button, knob] : modeButtons)
    {
        // Opens the knob's scaling options as a press on its chooser does, hand cursor included.
        button->onClick = [chooser = &knob->scalingChooser] { chooser->showPopup(); };
    }

    // The pointer polls run on the shared ticks, which the pointer's events wake; what the
    // processor hears (notes, parameter changes) wakes them too.
    timerService.addCustomCallback (&pluginTooltip.pointerPoll);
    timerService.addCustomCallback (&educationalTooltips.pointerPoll);
    // With nested children included, pointerWake hears pointer events over any child and wakes the
    // shared ticks.
    addMouseListener (&pointerWake, true);
    // Also nested, so the tooltip's mouseDown sees every press in the editor and can hide its box
    // over a pressed button.
    addMouseListener (&pluginTooltip, true);
    // Cleared with nullptr in the destructor, so the processor stops waking a timer that is gone.
    processor.setInterfaceWake ([this] { timerService.wake(); });
    // A shown or closed dialog turns into a live view suspension or resume through
    // showDialogSuspension.
    popupHolder.onPopupShown = [this] (bool shown) { showDialogSuspension (shown); };

    for (int i = 0; i < 4; ++i)
    {
        auto& label = macroKnobs()[(size_t) i]->nameLabel;
        // Editable on double-click only; losing focus keeps the typed text, which onTextChange
        // then passes on.
        label.setEditable (false, true, false);
        // The index is captured by value, so each label edits its own macro.
        label.onTextChange = [this, i] { macroNameEdited (i); };
    }

    // onUpdate is set before the listener is added, so no restore can arrive without a handler.
    stateRestoredUpdate.onUpdate = [this] (const DravikAudioProcessor::ShownTexts& texts) { refreshAfterStateRestore (texts); };
    processor.addStateRestoreListener (&stateRestoredUpdate);

    panicButton.onClick = [this] { processor.panic(); };
    for (size_t i = 0; i < templateButtons.size(); ++i)
        templateButtons[i].onClick = [this, name = juce::String (templateNames[i])] { processor.loadTemplate (name); };

    // Only a PresetSelectionComponent in the holder is moved; any other dialog fails the cast and
    // is left alone.
    presetBar.updateBrowserPosition = [this]
    {
        if (popupHolder.getNumChildComponents() > 0)
            if (auto* browser = dynamic_cast<PresetSelectionComponent*> (popupHolder.getChildComponent (0)))
                browser->recallAndUpdatePosition (true);
    };
}

void Scalable::setTexts()
{
    panicButton.educationalText = "Stop all active grains and voices";
    panicButton.title = "PANIC";

    templatesLabel.setText ("TEMPLATES", juce::dontSendNotification);
    templatesLabel.setBorderSize ({});
    // At construction the label has no size yet; sizeEducationalTooltips fits the font again once
    // the bounds are set.
    setStripFont (templatesLabel, sourceInfo);

    static const std::array<const char*, 7> tooltipTexts { "Grain", "Tonal", "Stretch", "Slice",
                                                           "Chaos", "Rhythmic", "Init" };
    static const std::array<const char*, 7> helpTexts {
        "Configure Quenloft for traditional granular sounds",
        "Create playable synth sounds with audio rate grain generation",
        "Use Quenloft for granular timestretching and pitch shifting",
        "Quickly map sample position to notes on the keyboard",
        "Let Quenloft run wild with chaotic variations of the sample",
        "Sync Rate and Scan to the host tempo to keep rhythmic material in time",
        "Load Init preset"
    };
    // Button i gets help text i and tooltip text i, in templateNames order.
    for (size_t i = 0; i < templateButtons.size(); ++i)
    {
        templateButtons[i].educationalText = helpTexts[i];
        templateButtons[i].tooltipText = tooltipTexts[i];
    }

    glideKnob.educationalText = "Set the glide (portamento) amount between grains";
    glideLabel.setBorderSize ({});
    // Fitted before GLIDE is set, so this pass measures the label's earlier text; the fit in
    // sizeEducationalTooltips measures GLIDE.
    setStripFont (glideLabel, sourceInfo);
    glideLabel.setText ("GLIDE", juce::dontSendNotification);
}

void Scalable::setLooks()
{
    // With tooltipAbove false and no tooltipLeft, PluginTooltip::updateBounds puts these buttons'
    // boxes below them.
    for (auto* button : { &rateModeButton, &sizeModeButton, &scanModeButton, &scatterModeButton, &pitchModeButton })
        button->tooltipAbove = false;

    // The same palette index as the strip's labels, templates icon and panic button.
    voiceModeCombo.colourIndex = 47;
    voiceModeCombo.fontHeight = 17.0f;

    for (auto* frame : { &grainEffectFrame1, &grainEffectFrame2, &grainEffectFrame3 })
        frame->thinLeft = frame->thinRight = frame->thinTop = frame->thinBottom = true;
    bottomStripFrame.thinTop = true;
    // The strip separators stand upright; sizeEducationalTooltips makes each 1 px wide and 15 px
    // tall.
    for (auto* line : { &stripLine1, &stripLine2, &stripLine3 })
        line->horizontal = false;

    panicButton.colourIndex = 47;
    panicButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The icon is null when its data does not parse.
    panicButton.icon = iconFrom (BinaryData::warning_svg, BinaryData::warning_svgSize);
    // The icon colour given is the colour the icon's strokes already have.
    panicButton.iconColour = juce::Colour (0x66ffffff);
    panicButton.manageColors();

    glideKnob.arcColourIndex = 2;

    // Kept with its white-at-40 % strokes; paintOverChildren swaps the theme colour in only while
    // it draws.
    resizeGripIcon = iconFrom (BinaryData::cornergrip_svg, BinaryData::cornergrip_svgSize);

    // In PluginTooltip's below-the-control branch this adds 12 px, so these knobs' boxes sit
    // lower.
    position1Knob.knobSlider.tooltipLowerWhenBelow = true;
    position2Knob.knobSlider.tooltipLowerWhenBelow = true;
}

// The ten knobs that take modulation drops; wireControls and the destructor both iterate this
// list.
std::array<RBigKnob*, 10> Scalable::dropTargetKnobs()
{
    return { &rateKnob, &sizeKnob, &gainKnob, &shapeKnob, &scanKnob, &panKnob, &scatterKnob, &pitchKnob,
             &position1Knob, &position2Knob };
}

Scalable::~Scalable()
{
    // No theme broadcast may reach a half-destroyed child, and no restore may reach a dying
    // content.
    sourceInfo.listeners.clear();
    // Once removed, no restore calls in any more; then nothing posted runs.
    processor.removeStateRestoreListener (&stateRestoredUpdate);
    // After removal no new restore can post an update, so cancelling here drops any already posted
    // update before it reaches this editor.
    stateRestoredUpdate.cancelPendingUpdate();
    popupHolder.onPopupShown = nullptr;
    for (auto* knob : dropTargetKnobs())
        dragAndDropManager.removeDestinationListener (knob);
    // No processor event may wake the timer of a dying editor.
    processor.setInterfaceWake (nullptr);
    removeMouseListener (&pointerWake);
    removeMouseListener (&pluginTooltip);
    timerService.removeCustomCallback (&pluginTooltip.pointerPoll);
    timerService.removeCustomCallback (&educationalTooltips.pointerPoll);
}

//==============================================================================
void Scalable::paint (juce::Graphics& g)
{
    // Background fill first; the outlines drawn next lie under every child.
    g.fillAll (sourceInfo.colour (39));
    g.setColour (sourceInfo.colour (37));

    // The outlines are drawn in this component's own paint, so frames lie under the controls they
    // surround.
    auto outline = [&g] (const juce::Component& c) { g.drawRoundedRectangle (c.getBounds().toFloat(), 4.0f, 2.0f); };
    outline (presetBarFrame);
    outline (bottomStripFrame);

    // The effects view draws only the preset bar and strip outlines.
    if (currentView == 0)
    {
        outline (sampleFrame);
        outline (playUnderlay);
        outline (popupHolder);
    }
    else if (currentView == 1)
    {
        outline (sampleFrame);
        outline (grainEffectFrame2);
        outline (grainEffectFrame3);
    }
}

void Scalable::paintOverChildren (juce::Graphics& g)
{
    // Null when the grip data failed to parse, and then there is nothing to draw.
    if (resizeGripIcon == nullptr)
        return;

    const auto white40 = juce::Colour (0x66ffffff);
    const auto ink = sourceInfo.colour (47);
    // Swapped in for the draw and swapped back below, so between paints the icon always holds
    // white40 and the next paint finds it again even after the theme colour changed.
    resizeGripIcon->replaceColour (white40, ink);
    const auto iw = (float) resizeGripIcon->getWidth(), ih = (float) resizeGripIcon->getHeight();
    // Drawn twice its own size in from the bottom-right corner: a 12 px icon on a 1045 px wide
    // editor starts at x 1021.
    resizeGripIcon->draw (g, 1.0f, juce::AffineTransform::translation ((float) getWidth() - 2.0f * iw,
                                                                       (float) getHeight() - 2.0f * ih));
    resizeGripIcon->replaceColour (ink, white40);
}

void Scalable::manageColors()
{
    designLabel1.setColour (juce::Label::textColourId, sourceInfo.colour (36));
    designLabel2.setColour (juce::Label::textColourId, sourceInfo.colour (36));
    templatesLabel.setColour (juce::Label::textColourId, sourceInfo.colour (47));
    glideLabel.setColour (juce::Label::textColourId, sourceInfo.colour (47));

    const auto ink = sourceInfo.colour (47);
    // A fresh icon replaces the old one on each call, recoloured from its source, so repeated
    // calls never depend on the previous colour.
    templatesIcon.drawable = recolouredIcon (BinaryData::questionmark_svg, BinaryData::questionmark_svgSize, ink);
    templatesIcon.repaint();

    // Icons in templateNames order, so icon i belongs to button i.
    static const std::array<std::pair<const char*, int>, 7> icons {
        { { BinaryData::templategrain_svg, BinaryData::templategrain_svgSize },
          { BinaryData::templatetonal_svg, BinaryData::templatetonal_svgSize },
          { BinaryData::templatestretch_svg, BinaryData::templatestretch_svgSize },
          { BinaryData::templateslice_svg, BinaryData::templateslice_svgSize },
          { BinaryData::templatechaos_svg, BinaryData::templatechaos_svgSize },
          { BinaryData::templaterhythmic_svg, BinaryData::templaterhythmic_svgSize },
          { BinaryData::templateinit_svg, BinaryData::templateinit_svgSize } }
    };
    for (size_t i = 0; i < templateButtons.size(); ++i)
    {
        auto icon = recolouredIcon (icons[i].first, icons[i].second, ink);
        // DrawableButton keeps its own copies of the images, so the icon can be freed at the end
        // of each pass.
        templateButtons[i].setImages (icon.get());
    }

    repaint();
}

//==============================================================================
void Scalable::resized()
{
    auto area = getLocalBounds();

    // The preset bar frame takes the top 57 px; the bar inside it starts 2 px down and is 54 px
    // tall.
    presetBarFrame.setBounds (0, 0, area.getWidth(), 57);
    presetBar.setBounds (0, 2, area.getWidth(), 54);
    presetBarFrame.thinBottom = true;
    area.removeFromTop (57);

    // The strip is taken off the bottom first, so each view lays out only the area left between
    // the bars.
    sizeEducationalTooltips (area);

    if (currentView == 0)
        layOutPlay (area);
    else if (currentView == 1)
        layOutDesign (area);
    else
    {
        layOutRightColumn (area);
        fxView.setBounds (area.withTrimmedRight (252));
        // In the effects view the holder keeps its position from the earlier layout and only its
        // size changes; that size depends on whether a second sample is loaded.
        popupHolder.setBounds (popupHolder.getX(), popupHolder.getY(), hasSecondSample ? 705 : 795, 296);
        dragComponent.toFront (true);
    }

    // The blocker stands in for the disabled knob only where that knob is shown.
    secondSampleBlocker.setInterceptsMouseClicks (currentView == 1, false);
}

void Scalable::sizeEducationalTooltips (juce::Rectangle<int>& area)
{
    // The bottom 35 px; on a 675 px tall editor that leaves rows 57 to 640 for the view.
    const auto strip = area.removeFromBottom (35);
    bottomStripFrame.setBounds (strip);

    const int top = strip.getY(), h = strip.getHeight();
    // A separator 15 px tall starts 10 px down, which centres it in the 35 px strip (10 + 15 +
    // 10).
    auto separator = [top] (RLine& line, int x) { line.setBounds (x, top + 10, 1, 15); };

    // From the left: the label, the template buttons with 6 px gaps, the first separator, the
    // icon and the help strip.
    int x = strip.getX() + 10;
    templatesLabel.setBounds (x, top, 62, h);
    setStripFont (templatesLabel, sourceInfo);
    x += 62;
    for (size_t i = 0; i < 6; ++i)
    {
        x += 6;
        templateButtons[i].setBounds (x, top, 16, h);
        x += 16;
    }
    // The Init button has its own place, over the icon's cell; the running layout passes over
    // the cell it would have had.
    templateButtons[6].setBounds (strip.getX() + 228, top, 16, h);
    x += 16;
    separator (stripLine1, x);
    x += 1 + 10;
    templatesIcon.setBounds (juce::Rectangle<int> (x, top, 16, h).reduced (3));
    x += 16;
    educationalTooltips.setBounds (x, top, 548, h);

    // From the right: panic, the second separator, the glide label and knob, the third separator,
    // the voice mode.
    int r = strip.getRight() - 26;
    // On a 1045 px wide editor: panic spans 965 to 1019, the separator is at 952, the glide label
    // spans 900 to 944, the knob 876 to 900, the separator is at 867 and the combo spans 773 to
    // 859.
    panicButton.setBounds (r - 54, top, 54, h);
    r -= 54 + 12;
    separator (stripLine2, r - 1);
    r -= 1 + 8;
    glideLabel.setBounds (r - 44, top, 44, h);
    setStripFont (glideLabel, sourceInfo);
    r -= 44;
    glideKnob.setBounds (r - 24, top, 24, h);
    r -= 24 + 8;
    separator (stripLine3, r - 1);
    r -= 1 + 8;
    voiceModeCombo.setBounds (r - 86, top, 86, h);

    // Brought forward in this order, so the frame ends above the combo and both above the views.
    voiceModeCombo.toFront (false);
    bottomStripFrame.toFront (false);
}

void Scalable::layOutRightColumn (juce::Rectangle<int> area)
{
    auto column = area.removeFromRight (252);
    // Each panel gets its height or what is left of the column: on a 675 px editor the column is
    // 583 px tall, so midiTabs gets 87 of its 122 px.
    auto cut = [&column] (juce::Component& c, int h) { c.setBounds (column.removeFromTop (std::min (h, column.getHeight()))); };
    cut (macrosPanel, 34);
    cut (envelopeTabs, 167);
    cut (lfoTabs, 167);
    cut (randomTabs, 128);
    cut (midiTabs, 122);
}

// Fixed positions for the play view; the macro knobs take design 6 and an inactive look each time
// this runs.
void Scalable::layOutPlay (juce::Rectangle<int> area)
{
    for (auto* knob : macroKnobs())
    {
        knob->knobDesign = 6;
        knob->knobSlider.activeLook = false;
    }
    playUnderlay.setBounds (0, 473, 1045, 202);
    macroKnob1.setBounds (124, 506, 104, 144);
    playLine1.setBounds (244, 521, 95, 84);
    macroKnob2.setBounds (355, 506, 104, 144);
    playLine2.setBounds (475, 521, 95, 84);
    macroKnob3.setBounds (586, 506, 104, 144);
    playLine3.setBounds (706, 521, 95, 84);
    macroKnob4.setBounds (817, 506, 104, 144);
    // The sample panel takes the top 416 px of the area left between the bars.
    sampleWindow.setBounds (area.getX(), area.getY(), area.getWidth(), 416);
    sampleFrame.setBounds (sampleWindow.getBounds());
    // The holder sits 2 px left of the editor and is 2 px wider than the play underlay, so a
    // dialog covers the sample panel and its frame.
    popupHolder.setBounds (-2, 58, 1047, 415);

    sampleFrame.toFront (false);
    dragComponent.toFront (true);
}

void Scalable::layOutDesign (juce::Rectangle<int> area)
{
    layOutRightColumn (area);

    designUnderlayLeft.setBounds (0, 351, 305, 324);
    designUnderlayLeft.thinRight = designUnderlayLeft.thinTop = designUnderlayLeft.thinBottom = true;
    designUnderlayRight.setBounds (305, 351, 305, 324);
    designUnderlayRight.thinLeft = designUnderlayRight.thinRight = true;
    designUnderlayRight.thinTop = designUnderlayRight.thinBottom = true;

    // The second sample costs 90 px of sample panel width, which the morph slider fills from x
    // 703.
    const int sampleWidth = hasSecondSample ? 703 : 793;
    if (hasSecondSample)
        morphSlider.setBounds (703, 57, 90, 294);
    sampleWindow.setBounds (0, 57, sampleWidth, 294);
    sampleDropWindow.setBounds (0, 57, sampleWidth, 294);
    sampleFrame.setBounds (0, 57, sampleWidth, 294);
    sampleFrame.thinRight = sampleFrame.thinTop = sampleFrame.thinBottom = true;
    // Offset 2 px left and 1 px up and 2 px larger than the sample frame, so a dialog also covers
    // the frame's outline.
    popupHolder.setBounds (-2, 56, hasSecondSample ? 705 : 795, 296);

    // The label font is built once per layout and set only on labels whose font differs.
    const auto labelFont = sourceInfo.interfaceFont (18.0f).withExtraKerningFactor (0.1f);
    auto designLabel = [&labelFont] (juce::Label& label, juce::Rectangle<int> bounds, const char* text)
    {
        label.setBounds (bounds);
        if (label.getFont() != labelFont)
            label.setFont (labelFont);
        label.setJustificationType (juce::Justification::centred);
        label.setText (text, juce::dontSendNotification);
    };

    auto bigKnob = [] (RBigKnob& knob, juce::Rectangle<int> bounds, int design)
    {
        knob.setBounds (bounds);
        knob.knobDesign = design;
        knob.knobSlider.activeLook = false;
    };
    auto smallKnob = [] (RBigKnob& knob, juce::Rectangle<int> bounds, float inset)
    {
        knob.setKnobPadding (inset);
        knob.setBounds (bounds);
    };

    designLabel (designLabel1, { 0, 376, 305, 20 }, "GRAINS");
    bigKnob (rateKnob, { 15, 396, 104, 144 }, 4);
    // resized runs often; the flag keeps rateKnob from being added to the timer more than once.
    if (! rateKnob.registeredWithTimer)
    {
        timerService.addComponent (&rateKnob);
        rateKnob.registeredWithTimer = true;
    }
    // Placed after the knob's bounds are set, because it maps the knob's name label into this
    // component's coordinates.
    placeModeButton (rateModeButton, rateKnob);
    bigKnob (sizeKnob, { 186, 396, 104, 144 }, 1);
    placeModeButton (sizeModeButton, sizeKnob);
    designLine1.setBounds (119, 396, 66, 119);
    smallKnob (gainKnob, { 15, 552, 65, 95 }, 4.0f);
    designLine2.setBounds (80, 552, 4, 77);
    smallKnob (panKnob, { 84, 552, 65, 95 }, 4.0f);
    smallKnob (pitchKnob, { 225, 552, 65, 95 }, 4.0f);
    placeModeButton (pitchModeButton, pitchKnob);
    designLine3.setBounds (221, 552, 4, 77);
    smallKnob (shapeKnob, { 156, 552, 65, 95 }, 4.0f);
    designLine4.setBounds (150, 552, 5, 77);
    designLabel (designLabel2, { 305, 376, 305, 20 }, "MOVEMENT");
    bigKnob (scanKnob, { 320, 396, 104, 144 }, 5);
    placeModeButton (scanModeButton, scanKnob);
    bigKnob (scatterKnob, { 491, 396, 104, 144 }, 3);
    placeModeButton (scatterModeButton, scatterKnob);
    designLine5.setBounds (424, 396, 66, 119);
    smallKnob (position1Knob, { 335, 552, 85, 95 }, 9.0f);
    smallKnob (position2Knob, { 495, 552, 85, 95 }, 9.0f);
    // The blocker follows position2Knob exactly, so it covers that knob and nothing else.
    secondSampleBlocker.setBounds (position2Knob.getBounds());
    designLine6.setBounds (410, 552, 95, 77);

    grainFilterPanel.setBounds (610, 351, 183, 130);
    grainCompressorPanel.setBounds (610, 481, 183, 97);
    grainBlurPanel.setBounds (610, 578, 183, 97);
    grainEffectFrame2.setBounds (610, 351, 183, 130);
    grainEffectFrame2.toFront (false);
    grainEffectFrame1.setBounds (610, 481, 183, 97);
    grainEffectFrame3.setBounds (610, 578, 183, 97);
    // In the design view the drag layer covers the whole editor.
    dragComponent.setBounds (getLocalBounds());

    sampleFrame.toFront (false);
    dragComponent.toFront (true);
}

void Scalable::placeModeButton (HoverOverButton& button, RBigKnob& knob)
{
    // The mode button lies exactly over the knob's name label, in this component's coordinates.
    button.setBounds (getLocalArea (&knob, knob.nameLabel.getBounds()));
}

//==============================================================================
void Scalable::viewSelection (int view)
{
    // Only a visible dialog is closed; a hidden one is left in the holder.
    auto closeShownDialog = [this]
    {
        if (popupHolder.child != nullptr && popupHolder.child->isVisible())
            popupHolder.closeChild();
    };
    auto showModulatorPanels = [this] (bool shown)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &lfoTabs, &macrosPanel, &envelopeTabs, &randomTabs, &midiTabs })
            c->setVisible (shown);
    };

    // Moving to the design view keeps a shown dialog; the other views close it. Any view number
    // other than 0 and 1 selects the effects view.
    if (view == 1)
    {
        currentView = 1;
        // Each branch hides the old view before showing the new one, so the sample panel, which
        // belongs to both the play and design lists, stays visible when switching between those
        // two.
        visibilityPlay (false);
        fxView.setVisible (false);
        visibilityDesign (true);
        showModulatorPanels (true);
    }
    else if (view == 0)
    {
        closeShownDialog();
        currentView = 0;
        fxView.setVisible (false);
        visibilityDesign (false);
        showModulatorPanels (false);
        visibilityPlay (true);
    }
    else
    {
        closeShownDialog();
        currentView = 2;
        visibilityPlay (false);
        visibilityDesign (false);
        fxView.setVisible (true);
        showModulatorPanels (true);
    }
    // Lays out only the newly chosen view.
    resized();
    repaint();
}

void Scalable::visibilityPlay (bool shown)
{
    // sampleWindow and sampleFrame also appear in visibilityDesign's list; the order of calls in
    // viewSelection decides their final state.
    for (auto* c : std::initializer_list<juce::Component*> { &sampleWindow, &sampleFrame, &macroKnob1, &macroKnob2,
                                                             &macroKnob3, &macroKnob4, &playUnderlay, &playLine1,
                                                             &playLine2, &playLine3 })
        c->setVisible (shown);
}

void Scalable::visibilityDesign (bool shown)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &designUnderlayLeft, &designUnderlayRight, &sampleWindow, &sampleFrame, &rateKnob, &sizeKnob, &gainKnob,
             &panKnob, &shapeKnob, &scanKnob, &scatterKnob, &pitchKnob, &position1Knob, &position2Knob,
             &rateModeButton, &sizeModeButton,
             &scanModeButton, &scatterModeButton, &pitchModeButton, &designLine1, &designLine2, &designLine3,
             &designLine4, &designLine5, &designLine6, &grainCompressorPanel, &grainFilterPanel, &grainBlurPanel,
             &grainEffectFrame1, &grainEffectFrame2, &grainEffectFrame3, &designLabel1, &designLabel2 })
        c->setVisible (shown);
    // Without a second sample the morph slider has no column and must not catch drops.
    morphSlider.setVisible (shown && hasSecondSample);
}

void Scalable::updateMorphExistence()
{
    // Copied from the sample panel; resized and visibilityDesign read this copy.
    hasSecondSample = sampleWindow.hasSecondSample;
    position2Knob.setEnabled (hasSecondSample);
    position2Knob.switchOn = hasSecondSample;
    position2Knob.setGlobalAplha();
    position2Knob.repaint();
    // The blocker appears only when position2Knob is disabled.
    secondSampleBlocker.setVisible (! hasSecondSample);
    // The morph slider shows only in the design view and only with a second sample.
    morphSlider.setVisible (hasSecondSample && currentView == 1);
}

void Scalable::disableFocus (juce::Component& root)
{
    // Depth-first over every descendant that exists at the time of the call.
    for (auto* child : root.getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
        disableFocus (*child);
    }
}

//==============================================================================
void Scalable::suspendLiveView()
{
    // Each suspender adds one; the view is live only while the count is zero.
    ++liveViewSuspensions;
    applyLiveViewState();
}

void Scalable::resumeLiveView()
{
    // Never goes below zero, so an unmatched resume changes nothing.
    if (liveViewSuspensions > 0)
        --liveViewSuspensions;
    applyLiveViewState();
}

void Scalable::applyLiveViewState()
{
    const bool live = liveViewSuspensions == 0;
    // The waveform shows only when live and when the sample panel uses its software view.
    sampleWindow.waveform.setVisible (sampleWindow.softwareView && live);
    // Stored atomically, so the shader display reads the flag without a lock.
    sampleWindow.glslVisualizer.displayAllowed.store (live);
    // Woken so the changed state takes effect on the next tick rather than after the next pointer
    // event.
    timerService.wake();
}

void Scalable::showDialogSuspension (bool dialogShown)
{
    // A close with no dialog shown (the preset bar closes unconditionally) restores nothing.
    if (dialogShown == dialogSuspends)
        return;
    dialogSuspends = dialogShown;
    dialogShown ? suspendLiveView() : resumeLiveView();
}

//==============================================================================
bool Scalable::isInterestedInFileDrag (const juce::StringArray& files)
{
    // getFileExtension keeps the dot, and passing false to contains makes the match
    // case-sensitive, so ".wav" is accepted and ".WAV" is not.
    static const juce::StringArray accepted { ".wav", ".mp3", ".aif", ".aiff", ".flac", ".ogg" };
    // Only the first file decides; an empty list gives an empty extension, which matches nothing.
    const auto first = files.isEmpty() ? juce::String() : files[0];
    const auto extension = juce::File (first).getFileExtension();
    return accepted.contains (extension, false);
}

void Scalable::fileDragEnter (const juce::StringArray&, int, int)
{
    // Drops are shown only over the design view's sample panel.
    if (currentView != 1)
        return;

    sampleDropWindow.toFront (true);
    sampleDropWindow.setVisible (true);
    // The flag keeps repeated enter events from adding more than one suspension.
    if (! fileDragSuspends)
    {
        fileDragSuspends = true;
        suspendLiveView();
    }
}

void Scalable::fileDragExit (const juce::StringArray&)
{
    // Hidden in every view; the resume runs only if an enter suspended the view.
    sampleDropWindow.setVisible (false);
    if (fileDragSuspends)
    {
        fileDragSuspends = false;
        resumeLiveView();
    }
}

int Scalable::dropSlotAt (int x, int y) const
{
    const auto b = sampleDropWindow.getBounds();
    // The bottom quarter of the drop window picks the second slot: at 294 px tall, q is 73, so
    // with the window at y 57 rows 278 to 350 give slot 1 and all other points give slot 0.
    const int q = std::min (b.getHeight() / 4, b.getHeight());
    const bool inBottomQuarter = x >= b.getX() && x < b.getRight() && y >= b.getBottom() - q && y < b.getBottom();
    return inBottomQuarter ? 1 : 0;
}

void Scalable::filesDropped (const juce::StringArray& files, int x, int y)
{
    // The slot is computed before fileDragExit hides the window and ends the suspension.
    const int slot = dropSlotAt (x, y);
    fileDragExit (files);
    // Only the first file is loaded, into the slot picked above.
    sampleWindow.loadIntoSlot (juce::File (files[0]), slot);
}

//==============================================================================
void Scalable::macroNameEdited (int index)
{
    auto& label = macroKnobs()[(size_t) index]->nameLabel;
    // Upper-cased and cut to 16 characters, then written back without notification so onTextChange
    // does not run again.
    const auto name = label.getText().toUpperCase().substring (0, 16);
    label.setText (name, juce::dontSendNotification);
    processor.setMacroText ((size_t) index, name);
}

void Scalable::StateRestoredUpdate::stateRestored (const DravikAudioProcessor::ShownTexts& texts)
{
    {
        // The spin lock guards pending against a read in handleAsyncUpdate.
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        // Later restores overwrite earlier ones; several restores before the update runs are
        // applied once, with the last texts.
        pending = texts;
    }
    // Pending triggers merge, so one async update serves every restore made before it runs.
    triggerAsyncUpdate();
}

void Scalable::StateRestoredUpdate::handleAsyncUpdate()
{
    DravikAudioProcessor::ShownTexts texts;
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        // Copied under the lock, then handed on outside it, so the callback never runs while the
        // lock is held.
        texts = pending;
    }
    if (onUpdate)
        onUpdate (texts);
}

void Scalable::refreshAfterStateRestore (const DravikAudioProcessor::ShownTexts& texts)
{
    // Names from a state are shown as they were saved.
    for (int i = 0; i < 4; ++i)
    {
        auto* knob = macroKnobs()[(size_t) i];
        // Without notification, so macroNameEdited neither upper-cases nor truncates the name nor
        // sends it back to the processor.
        knob->nameLabel.setText (texts.macroTexts[(size_t) i], juce::dontSendNotification);
        knob->nameLabel.repaint();
    }

    // Called only when set; it receives the restored preset name.
    if (afterStateRestored)
        afterStateRestored (texts.presetName);
}
