/*
 * Sets up a 0–1 rotary slider with no text box or pop-up. It forwards hover to owner callbacks and
 * can hide the cursor during a drag, putting the pointer back on release. paint strokes a track
 * arc and a value arc whose ends come from valueArcAngles, and refreshes valueText for the
 * tooltip.
 */
#include "ui/widgets/RSimpleKnob.h"

RSimpleKnob::RSimpleKnob (SourceInfo& source) : sourceInfo (source)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 90, 0);
    setPopupDisplayEnabled (false, false, this, 2000);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Truncated percent: a value of 0.456 reads "45%".
    textFromValueFunction = [] (double value) { return juce::String ((int) (value * 100.0)) + "%"; };
}

void RSimpleKnob::mouseEnter (const juce::MouseEvent&)
{
    if (onMouseEnter)
        onMouseEnter();
}

void RSimpleKnob::mouseExit (const juce::MouseEvent&)
{
    if (onMouseExit)
        onMouseExit();
}

void RSimpleKnob::mouseDown (const juce::MouseEvent& event)
{
    // Kept in screen coordinates so mouseUp can move the hidden pointer back to where the drag
    // began.
    mouseDownScreenPosition = localPointToGlobal (event.getPosition());
    if (hideCursorWhileDragging)
        setMouseCursor (juce::MouseCursor::NoCursor);
    juce::Slider::mouseDown (event);
}

void RSimpleKnob::mouseUp (const juce::MouseEvent& event)
{
    if (hideCursorWhileDragging)
    {
        juce::Desktop::setMousePosition (mouseDownScreenPosition);
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    juce::Slider::mouseUp (event);
}

juce::Range<float> RSimpleKnob::valueArcAngles() const
{
    const auto params = getRotaryParameters();
    const auto s = params.startAngleRadians;
    const auto span = params.endAngleRadians - params.startAngleRadians;
    const auto range = getRange();
    // The value's fraction of the range; a value of 0.25 on 0–1 gives p = 0.25.
    const auto p = (float) ((getValue() - range.getStart()) / (double) (float) range.getLength());

    if (! centred)
        return { s, s + p * span };
    // In centred mode the arc runs between the midpoint and the value. p = 0.75 draws from s +
    // span/2 to s + 0.75 span, and p = 0.25 draws from s + 0.25 span to the midpoint.
    if (p > 0.5f)
        return { s + span / 2.0f, s + p * span };
    return { s + p * span, s + span / 2.0f };
}

void RSimpleKnob::paint (juce::Graphics& g)
{
    const auto cx = (float) (getWidth() / 2);
    const auto cy = (float) (getHeight() / 2);
    const auto params = getRotaryParameters();
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, params.startAngleRadians, params.endAngleRadians, true);
    g.setColour (sourceInfo.colour (0));
    g.strokePath (track, stroke);

    valueText = getTextFromValue (getValue());

    const auto angles = valueArcAngles();
    // A zero-length arc, at the start value or at the middle when centred, is not drawn.
    if (angles.getLength() > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, angles.getStart(), angles.getEnd(), true);
        g.setColour (sourceInfo.colour (arcColourIndex));
        g.strokePath (arc, stroke);
    }
}
