/*
 * A small rotary knob tied to one MPF parameter. Its constructor registers it as a drop
 * destination and as a listener of its knob in the modulation matrix; its destructor removes it
 * from both. The drag manager calls dragging and dropped, and the matrix calls
 * updateModifications, which sets the dot. The pop-up calls mpc_focus, showRelativeArcValue and
 * their counterparts, which set preview state that paint reads. The knob joins the timer service
 * only once the parameter has modulations, from the constructor or a later paint, and leaves it
 * only in the destructor.
 */
#include "ui/widgets/RModulableSimpleKnob.h"
#include "ui/widgets/ModulatableControl.h"
#include "ui/widgets/TextFitting.h"

#include <algorithm>
#include <cmath>

RModulableSimpleKnob::RModulableSimpleKnob (Parameters* parametersToUse, SourceInfo& source, juce::String nameToShow,
                                            DragAndDropManager& dragManager, QuenloftCore::MPF& parameterToEdit,
                                            TimerService& timer)
    : parameters (parametersToUse),
      knobId (parameterToEdit.knobId),
      parameter (&parameterToEdit),
      name (std::move (nameToShow)),
      sourceInfo (&source),
      timerService (&timer),
      dropOverlay (source),
      modulationDot (source),
      modulationsButton (parametersToUse->modMatrix, source, parameterToEdit.knobId),
      dragAndDropManager (&dragManager)
{
    // The dot is decoration over the arcs: clicks and focus pass through it to the slider.
    modulationDot.setInterceptsMouseClicks (false, false);
    modulationDot.setWantsKeyboardFocus (false);
    modulationDot.setMouseClickGrabsKeyboardFocus (false);

    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 90, 0);

    dragAndDropManager->addDestinationListener (this);
    parameters->modMatrix.addKnobListener (knobId, this);

    addChildComponent (modulationDot);
    // Sets the dot from the matrix before the first paint.
    updateModifications();

    addChildComponent (dropOverlay);
    addChildComponent (modulationsButton);
    dropOverlay.compact = true;

    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Knobs without modulations stay off the timer; paint joins it later if routings appear.
    if (! parameter->getModulations().empty())
        joinTimerService();
}

RModulableSimpleKnob::~RModulableSimpleKnob()
{
    dragAndDropManager->removeDestinationListener (this);
    // Only a knob that joined is removed from the service.
    if (joinedTimerService)
        timerService->removeComponent (this);
    parameters->modMatrix.freeKnobListener (knobId, this);
}

void RModulableSimpleKnob::joinTimerService()
{
    timerService->addComponent (this);
    joinedTimerService = true;
}

juce::Rectangle<int> RModulableSimpleKnob::knobColumn() const
{
    // A 20 px column starting 6 px in, shrunk to fit: width 60 gives x 6 and width 20, width 10
    // gives x 6 and width 4, width 4 gives x 4 and width 0.
    const auto x = std::min (6, getWidth());
    return { x, 0, std::min (getWidth() - x, 20), getHeight() };
}

juce::Point<float> RModulableSimpleKnob::arcCentre() const
{
    const auto column = knobColumn();
    return { (float) column.getX() + (float) column.getWidth() / 2.0f, (float) getHeight() / 2.0f };
}

juce::Rectangle<int> RModulableSimpleKnob::nameArea() const
{
    const auto x = std::min (30, getWidth());
    // The area starts 30 px in and runs 16 px past the right edge: width 100 gives x 30 and width
    // 86. namePlacement cuts it back to the local bounds.
    return { x, 0, getWidth() - x + 16, std::max (getHeight() - 1, 0) };
}

TextFitting::Placement RModulableSimpleKnob::namePlacement() const
{
    const auto area = nameArea().getIntersection (getLocalBounds()).toFloat();
    return TextFitting::place (sourceInfo->interfaceFont (15.0f).withExtraKerningFactor (0.1f), name.toUpperCase(), area,
                               juce::Justification::centredLeft);
}

float RModulableSimpleKnob::valueAngle() const
{
    const auto rotary = getRotaryParameters();
    return rotary.startAngleRadians + (float) getValue() * (rotary.endAngleRadians - rotary.startAngleRadians);
}

std::pair<float, float> RModulableSimpleKnob::relativeArcAngles() const
{
    const auto rotary = getRotaryParameters();
    const auto start = rotary.startAngleRadians;
    const auto end = rotary.endAngleRadians;
    // d maps the amount 0..1 onto minus to plus the full sweep, with 0.5 meaning none. Start -2,
    // end 2, amount 0.75 gives d 2, so a bipolar arc spans the value angle plus or minus 1 and a
    // unipolar one runs from the value angle to value + 2, both clamped to the sweep.
    const auto d = (2.0f * relativeAmount - 1.0f) * (end - start);
    const auto av = valueAngle();

    if (relativeAmountBipolar)
        return { juce::jlimit (start, end, av - d / 2.0f), juce::jlimit (start, end, av + d / 2.0f) };
    return { av, juce::jlimit (start, end, av + d) };
}

bool RModulableSimpleKnob::hasActiveRouting() const
{
    return parameter->hasActiveRouting();
}

std::optional<std::pair<float, float>> RModulableSimpleKnob::modulationArcAngles() const
{
    if (! ModulatableControl::liveModulationShown (*parameter))
        return std::nullopt;

    const auto m = juce::jlimit (0.0f, 1.0f, ModulatableControl::liveModulationValue (*parameter));
    const auto v = (float) getValue();
    const auto rotary = getRotaryParameters();
    const auto span = rotary.endAngleRadians - rotary.startAngleRadians;
    // The arc always runs from the smaller to the larger of the live and set positions, whichever
    // of the two is higher.
    return std::make_pair (rotary.startAngleRadians + std::min (m, v) * span, rotary.startAngleRadians + std::max (m, v) * span);
}

std::pair<std::optional<std::pair<float, float>>, float> RModulableSimpleKnob::drawnStateNow()
{
    return { modulationArcAngles(), valueAngle() };
}

void RModulableSimpleKnob::paint (juce::Graphics& g)
{
    // The first paint after modulations appear joins the timer; the flag keeps it to one join.
    if (! joinedTimerService && ! parameter->getModulations().empty())
        joinTimerService();

    const auto centre = arcCentre();
    const auto rotary = getRotaryParameters();
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Every arc shares the centre, radius, 2 px width and butt ends; only the angles and colour
    // change.
    const auto strokeArc = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, to, true);
        g.setColour (colour);
        g.strokePath (arc, stroke);
    };

    // The full sweep is drawn first and the value arc over it, since later strokes land on top.
    strokeArc (rotary.startAngleRadians, rotary.endAngleRadians, sourceInfo->colour (0));
    strokeArc (rotary.startAngleRadians, valueAngle(), sourceInfo->colour (2));

    if (showRelativeAmount)
    {
        const auto [from, to] = relativeArcAngles();
        strokeArc (from, to, juce::Colour (0x8cffffffu));
    }

    if (const auto modulation = modulationArcAngles())
        strokeArc (modulation->first, modulation->second, sourceInfo->colour (31));

    // The name fits the part of its area inside the knob: a narrow knob in a row of four gives it
    // less room than the name takes at full size.
    g.setColour (sourceInfo->colour (36));
    TextFitting::draw (g, name.toUpperCase(), namePlacement(), juce::Justification::centredLeft);
}

void RModulableSimpleKnob::resized()
{
    dropOverlay.setBounds (knobColumn());
    modulationDot.setBounds (knobColumn());
}

void RModulableSimpleKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (resetValue, juce::sendNotificationAsync);
}

void RModulableSimpleKnob::stoppedDragging()
{
    if (focusCallback)
        focusCallback();
}

void RModulableSimpleKnob::dragging (int, juce::Point<int>)
{
    // Only the first call before the drop shows the ring.
    if (dragActive)
        return;
    dragActive = true;
    dropOverlay.setVisible (true);
}

void RModulableSimpleKnob::dropped (int modIndex, juce::Point<int> screenPos)
{
    // A knob on a hidden page keeps bounds that overlap the visible one's.
    if (isShowing() && getScreenBounds().contains (screenPos))
        parameters->addModification (modIndex, knobId);

    // The overlay is hidden on every drop, whether or not this knob took the routing.
    dragActive = false;
    dropOverlay.setVisible (false);
}

void RModulableSimpleKnob::updateModifications()
{
    // The dot shows while a modulator is selected for this knob, with an id of 0 meaning none. It
    // is greyed while no routing is active.
    modulationDot.setVisible (parameters->modMatrix.getSelectedModForKnob (knobId).id != 0);
    modulationDot.greyedOut = ! hasActiveRouting();
    modulationDot.repaint();
}

juce::String RModulableSimpleKnob::getTooltipText()
{
    const auto option = (size_t) parameter->getSelectedScalingOption();
    // No tooltip is given for an out-of-range option or an empty text function; otherwise the
    // value text is shown in capitals.
    if (option >= parameter->textFunctions.size() || ! parameter->textFunctions[option])
        return {};
    return parameter->textFunctions[option](parameter->get(), 0).toUpperCase();
}

juce::String RModulableSimpleKnob::getEducationalTooltipText()
{
    return parameter->educationalText;
}

int RModulableSimpleKnob::getKnobID()
{
    return parameter->knobId;
}

void RModulableSimpleKnob::showRelativeArcValue (float amount, bool bipolar)
{
    // The values are only stored here; paint turns them into the preview arc through
    // relativeArcAngles.
    showRelativeAmount = true;
    relativeAmountBipolar = bipolar;
    relativeAmount = amount;
    repaint();
}

void RModulableSimpleKnob::clearRelativeArc()
{
    showRelativeAmount = false;
    repaint();
}

void RModulableSimpleKnob::mpc_focus (std::function<void()> callback)
{
    // stoppedDragging runs this callback at the end of each drag until mpc_unfocus clears it; the
    // dot stays dimmed meanwhile.
    focusCallback = std::move (callback);
    modulationDot.dimmed = true;
    modulationDot.repaint();
}

void RModulableSimpleKnob::mpc_unfocus()
{
    focusCallback = nullptr;
    modulationDot.dimmed = false;
    modulationDot.repaint();
}

void RModulableSimpleKnob::setNewScalingOptionInfo (float step, bool)
{
    // The bipolar flag is not used here.
    ModulatableControl::applyStep (*this, step);
}
