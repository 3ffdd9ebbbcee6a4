/*
 * A horizontal bar slider for a modulatable parameter that is also a drop destination for dragged
 * modulation sources, plus HMSWName, the row that lays a name label, drop ring and modulation dot
 * over it. The slider draws from the parameter's own value, adding a relative-edit span and the
 * live modulated value. Once the parameter has modulations, it joins a shared repaint timer so the
 * live line moves. HMSWName listens to the mod matrix for the slider's knob id to show and grey
 * the dot, and dims it through focusNotifier. It wires its ring and notifier into the slider and
 * unwires them on destruction.
 */
#include "ui/widgets/HorizontalModulableSlider.h"

#include "params/Parameters.h"
#include "ui/widgets/ModulatableControl.h"

#include <algorithm>
#include <cmath>

HorizontalModulableSlider::HorizontalModulableSlider (QuenloftCore::MPF& parameterToUse, Parameters* parametersToUse,
                                                      SourceInfo& source, DragAndDropManager& manager, TimerService& timer)
    : parameter (parameterToUse), timerService (timer), parameters (parametersToUse), sourceInfo (source),
      dragAndDropManager (manager)
{
    // Relative horizontal drag: a click alone never jumps the value to where the pointer is.
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    // A 0 to 1 range with interval 0, so the value is continuous until setNewScalingOptionInfo
    // sets a step.
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 90, 0);
    // Only a parameter with modulations needs the periodic repaint. paint joins later if
    // modulations are added afterwards.
    if (! parameter.getModulations().empty())
        joinRepaintTimer();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

HorizontalModulableSlider::~HorizontalModulableSlider()
{
    // Removing a destination that was never added changes nothing, as the erase finds no entry.
    // The timer is left only if onRepaintTimer shows it was joined.
    dragAndDropManager.removeDestinationListener (this);
    if (onRepaintTimer)
        timerService.removeComponent (this);
}

void HorizontalModulableSlider::joinRepaintTimer()
{
    timerService.addComponent (this);
    onRepaintTimer = true;
}

int HorizontalModulableSlider::lineY (int height) noexcept
{
    // The line sits in the middle of what lies below the first 12 px, which HMSWName gives to the
    // name line. A height of 22 gives 12 + 5 = 17; a height of 8 puts the line at 8.
    const auto c = std::min (12, height);
    return c + (height - c) / 2;
}

float HorizontalModulableSlider::xOf (double value) const noexcept
{
    return (float) (value * getWidth() - getX());
}

float HorizontalModulableSlider::parameterValue() const
{
    // Reads the normalised value through the AudioProcessorParameter interface, so drawing and
    // tooltips follow the parameter rather than the slider's own value.
    return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue();
}

bool HorizontalModulableSlider::liveModulationShown() const
{
    return ModulatableControl::liveModulationShown (parameter);
}

std::tuple<bool, float, float> HorizontalModulableSlider::drawnStateNow()
{
    const bool live = liveModulationShown();
    // The modulated value is read only when it is shown; otherwise the tuple carries 0.
    const auto shown = live ? ModulatableControl::liveModulationValue (parameter) : 0.0f;
    return { live, shown, parameterValue() };
}

void HorizontalModulableSlider::paint (juce::Graphics& g)
{
    // Joins the timer lazily for routings added after construction.
    if (! onRepaintTimer && ! parameter.getModulations().empty())
        joinRepaintTimer();

    const auto y = (float) lineY (getHeight());
    const auto value = (double) parameterValue();
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    const auto line = [&] (double from, double to, juce::Colour colour)
    {
        juce::Path path;
        path.startNewSubPath (xOf (from), y);
        path.lineTo (xOf (to), y);
        g.setColour (colour);
        g.strokePath (path, stroke);
    };

    // The full track is drawn first, then the part from 0 to the current value over it.
    line (0.0, 1.0, sourceInfo.colour (0));
    line (0.0, value, sourceInfo.colour (2));

    if (relativeArcShown)
    {
        // The span is drawn around the value: bipolar from value - r to value + r, otherwise from
        // value + r back to value. r lies in -1 to 1, so a negative r draws to the left.
        const auto r = (double) relativeArcAmount;
        const auto edited = juce::Colours::white.withAlpha ((juce::uint8) 0x8c);
        if (relativeArcBipolar)
            line (value - r, value + r, edited);
        else
            line (value + r, value, edited);
    }

    // The live modulation runs from the set value to the modulated one, on top of everything else.
    if (liveModulationShown())
        line (value, (double) ModulatableControl::liveModulationValue (parameter), sourceInfo.colour (31));
}

void HorizontalModulableSlider::stoppedDragging()
{
    // The callback stored by mpc_focus runs each time a drag of the slider ends, until mpc_unfocus
    // clears it.
    if (focusCallback)
        focusCallback();
}

void HorizontalModulableSlider::dragging (int, juce::Point<int>)
{
    // Every drag event shows the ring wherever the mouse is; dropped hides it again.
    if (dropMark != nullptr)
        dropMark->setVisible (true);
}

void HorizontalModulableSlider::dropped (int modIndex, juce::Point<int> screenPos)
{
    // A slider on a hidden page or view still has bounds (those of a detached page are even
    // measured from the screen's origin): only a slider the user can see takes the routing.
    if (isShowing() && getScreenBounds().contains (screenPos) && parameters != nullptr)
        parameters->addModification (modIndex, parameter.knobId);

    // The ring is hidden after every drop, whether or not this slider took the routing.
    if (dropMark != nullptr)
        dropMark->setVisible (false);
}

juce::String HorizontalModulableSlider::getTooltipText()
{
    // Without a text function for the selected scaling option, the tooltip falls back to the raw 0
    // to 1 value printed as a number.
    const auto option = (size_t) parameter.getSelectedScalingOption();
    if (option >= parameter.textFunctions.size() || ! parameter.textFunctions[option])
        return juce::String (parameterValue());
    return parameter.textFunctions[option] (parameterValue(), 0);
}

juce::String HorizontalModulableSlider::getEducationalTooltipText()
{
    return parameter.educationalText;
}

int HorizontalModulableSlider::getKnobID()
{
    return parameter.knobId;
}

void HorizontalModulableSlider::showRelativeArcValue (float amount, bool bipolar)
{
    relativeArcShown = true;
    // Maps the 0 to 1 amount to -1 to 1: 0.75 gives 0.5, 0.5 gives 0 (no span), and 0.25 gives
    // -0.5.
    relativeArcAmount = (float) (2.0 * (double) amount - 1.0);
    relativeArcBipolar = bipolar;
    repaint();
}

void HorizontalModulableSlider::clearRelativeArc()
{
    relativeArcShown = false;
    repaint();
}

void HorizontalModulableSlider::mpc_focus (std::function<void()> callback)
{
    focusCallback = std::move (callback);
    // HMSWName sets focusNotifier to dim its modulation dot while the slider is focused.
    if (focusNotifier)
        focusNotifier (true);
}

void HorizontalModulableSlider::mpc_unfocus()
{
    focusCallback = {};
    if (focusNotifier)
        focusNotifier (false);
}

// Only the step is used and the second argument is ignored. A step of 0 makes the slider
// continuous again.
void HorizontalModulableSlider::setNewScalingOptionInfo (float step, bool)
{
    // setRange keeps the range's skew.
    setRange (0.0, 1.0, (double) step);
}

// ---- HMSWName ----

HMSWName::HMSWName (HorizontalModulableSlider& sliderToUse, juce::String name, SourceInfo& source, Parameters* parameters)
    : slider (sliderToUse), sourceInfo (source), modMatrix (parameters->modMatrix)
{
    // The slider, label, ring and dot are children of the row, and the ring and dot start hidden.
    // The row hands the slider a pointer to its ring, which the slider shows during drags.
    addAndMakeVisible (slider);
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setFont (sourceInfo.interfaceFont (18.0f).withExtraKerningFactor (0.1f));
    nameLabel.setJustificationType (juce::Justification::left);
    addAndMakeVisible (nameLabel);
    addChildComponent (dropMark);
    slider.dropMark = &dropMark;
    dropMark.compact = true;
    addChildComponent (modulationDot);
    modulationDot.setInterceptsMouseClicks (false, false);
    // The row listens for changes to this knob's routings and then runs updateModifications. The
    // call here sets the dot's initial state.
    modMatrix.addKnobListener (slider.parameter.knobId, this);
    updateModifications();
    slider.focusNotifier = [this] (bool focused)
    {
        modulationDot.dimmed = focused;
        modulationDot.repaint();
    };
    // The label lets clicks through to the slider that lies under it.
    nameLabel.setInterceptsMouseClicks (false, false);
    manageColors();
}

HMSWName::~HMSWName()
{
    // Stops listening before the row's members are destroyed.
    modMatrix.freeKnobListener (slider.parameter.knobId, this);
    // The slider may outlive its row: it must not reach the row's mark or dot afterwards.
    slider.dropMark = nullptr;
    slider.focusNotifier = {};
}

void HMSWName::resized()
{
    const auto w = getWidth();
    auto remaining = getHeight();

    // Each part takes what is left of the height, so a short row shrinks the bar first. A height
    // of 26 gives a 4 px top gap, a 10 px label at y 4, a 2 px gap and a 10 px bar at y 16. A
    // height of 15 leaves the bar 0 px.
    const auto topGap = std::min (4, remaining);
    remaining -= topGap;
    const auto labelHeight = std::min (10, remaining);
    remaining -= labelHeight;
    // The label reaches 4 px left of the row and 8 px past its right edge.
    nameLabel.setBounds (-4, topGap, w + 12, labelHeight);

    const auto gap = std::min (2, remaining);
    remaining -= gap;
    const auto barHeight = std::min (10, remaining);
    const auto barTop = topGap + labelHeight + gap;

    // The slider also covers the name line above the bar, so the name can be dragged too.
    slider.setBounds (0, barTop - 12, w, barHeight + 12);

    // The ring is brought in front of the slider and covers the bar with 8 px to spare on each
    // side.
    dropMark.toFront (false);
    dropMark.setBounds (-8, barTop - 8, w + 16, barHeight + 16);

    const auto text = nameLabel.getText();
    // The dot follows the name at 10 px plus 8.3 px per character. A five-letter name gives 10 +
    // 41.5, truncated to 51, added to the label's x of -4, so the dot sits at x 47. "WARP" moves
    // it 2 px further.
    auto dotX = nameLabel.getX() + (int) (10.0 + 8.3 * text.length());
    if (text == "WARP")
        dotX += 2;
    modulationDot.setBounds (dotX, nameLabel.getY(), 6, labelHeight);
    // The dot's place is kept for it even while it is hidden, so the name does not jump.
    nameLabel.setFreeRight (modulationDot.dotInParent().getX() - (float) nameLabel.getX() - TextFitting::neighbourGap);
}

void HMSWName::manageColors()
{
    nameLabel.setColour (juce::Label::textColourId, sourceInfo.colour (36));
}

void HMSWName::updateModifications()
{
    const auto knobId = slider.parameter.knobId;
    // The dot shows whenever the mod matrix has a modulator selected for this knob. It is greyed
    // when none of the parameter's routings is active.
    modulationDot.setVisible (modMatrix.selectedModForKnob[knobId] != 0);

    modulationDot.greyedOut = ! slider.parameter.hasActiveRouting();
    modulationDot.repaint();
}
