/*
 * Draws the body of a big knob and stands in for its owner towards the tooltip and the modulation
 * pop-up. Paint builds on bodySquare, pointerBounds and pointerAngle. The tooltip and pop-up
 * methods read the owner's mpf parameter and write the owner's ring fields and modulation dot,
 * repainting the owner. mpc_focus stores a callback that stoppedDragging runs at the end of each
 * drag until mpc_unfocus clears it.
 */
#include "ui/widgets/RBigKnobMain.h"

#include "ui/widgets/RBigKnob.h"

#include <algorithm>
#include <cmath>
#include <utility>

RBigKnobMain::RBigKnobMain (SourceInfo& source, RBigKnob* ownerKnob) : sourceInfo (&source), owner (ownerKnob)
{
    tooltipAbove = false;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

RBigKnobMain::~RBigKnobMain()
{
    focusCallback = nullptr;
}

juce::Rectangle<float> RBigKnobMain::bodySquare() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = std::min (w, h);
    // The square is centred along the longer side: a 100 by 60 slider gives x 20, y 0 and side 60.
    return { w > h ? (w - h) / 2.0f : 0.0f, h > w ? (h - w) / 2.0f : 0.0f, s, s };
}

float RBigKnobMain::pointerAngle() const
{
    const auto rotary = getRotaryParameters();
    // The angle is symmetric about the middle value: with start -2.5 and end 2.5 rad, value 0.75
    // gives 5 * 0.25 = 1.25 rad and value 0 gives -2.5.
    return (rotary.endAngleRadians - rotary.startAngleRadians) * ((float) getValue() - 0.5f);
}

juce::Rectangle<float> RBigKnobMain::pointerBounds() const
{
    const auto square = bodySquare();
    const auto s = square.getWidth();
    // The bar is a twentieth of the side wide and a tenth high, centred horizontally 5 px below
    // the top: side 60 gives width 3, height 6 and a left edge 1.5 left of the centre.
    return { square.getX() + s / 2.0f - s / 40.0f, square.getY() + 5.0f, s / 20.0f, s / 10.0f };
}

void RBigKnobMain::paint (juce::Graphics& g)
{
    const auto square = bodySquare();
    const auto s = square.getWidth();

    // The gradient runs over the component's own coordinates, not the square's.
    g.setGradientFill (juce::ColourGradient (sourceInfo->colour (activeLook ? 27 : 29), 0.0f, s,
                                             sourceInfo->colour (activeLook ? 28 : 30), 0.0f, 0.0f, false));
    g.fillEllipse (square);

    const auto t = s / 40.0f;
    g.setGradientFill (juce::ColourGradient (sourceInfo->colour (24), 0.0f, 0.0f, sourceInfo->colour (25), 0.0f, s, false));
    // The rim is inset by half its thickness so the stroke stays inside the square: side 40 gives
    // t 1, an ellipse at +0.5 of size 39. max keeps the size from going negative.
    g.drawEllipse (square.getX() + t / 2.0f, square.getY() + t / 2.0f, std::max (0.0f, s - t), std::max (0.0f, s - t), t);

    if (! activeLook)
        return;

    const auto centre = square.getCentre();
    g.setColour (sourceInfo->colour (26));
    juce::Path pointer;
    pointer.addRoundedRectangle (pointerBounds(), s / 40.0f);
    // The bar is built upright and then turned about the body's centre, so its end travels round
    // the body as the value changes.
    g.fillPath (pointer, juce::AffineTransform::rotation (pointerAngle(), centre.x, centre.y));
}

void RBigKnobMain::stoppedDragging()
{
    if (focusCallback)
        focusCallback();
}

juce::String RBigKnobMain::formatTooltipText (const juce::String& valueText)
{
    if (! valueText.contains (" ms"))
        return valueText;
    // Only the text before the first " ms" is kept, so "12.3456 ms" becomes "12.35 ms".
    const auto number = valueText.upToFirstOccurrenceOf (" ms", false, false).getDoubleValue();
    return juce::String (number, 2) + " ms";
}

juce::String RBigKnobMain::getTooltipText()
{
    auto& parameter = owner->mpf;
    const auto option = (size_t) parameter.getSelectedScalingOption();
    // An out-of-range scaling option or an empty text function gives an empty tooltip.
    if (option >= parameter.textFunctions.size() || ! parameter.textFunctions[option])
        return {};
    return formatTooltipText (parameter.textFunctions[option](parameter.get(), 0));
}

juce::String RBigKnobMain::getEducationalTooltipText()
{
    return owner->mpf.educationalText;
}

int RBigKnobMain::getKnobID()
{
    return owner->mpf.knobId;
}

float RBigKnobMain::snapRelativeAmount (float amount, float step)
{
    if (step == 0.0f)
        return amount;
    const auto a = (double) amount;
    return (float) (a - std::fmod (a, (double) step / 2.0));
}

void RBigKnobMain::showRelativeArcValue (float amount, bool bipolar)
{
    auto& parameter = owner->mpf;
    const auto option = (size_t) parameter.getSelectedScalingOption();
    const auto step = option < parameter.scalingIntervals.size() ? parameter.scalingIntervals[option] : 0.0f;

    // The step of the selected option, or 0 when the option has none, decides the snap. The ring
    // lives on the owner, which is why the owner is repainted.
    owner->relativeArcAmount = snapRelativeAmount (amount, step);
    owner->relativeArcShown = true;
    owner->relativeArcBipolar = bipolar;
    owner->repaint();
}

void RBigKnobMain::clearRelativeArc()
{
    owner->relativeArcShown = false;
    owner->repaint();
}

void RBigKnobMain::mpc_focus (std::function<void()> callback)
{
    focusCallback = std::move (callback);
    owner->modulationDot.dimmed = true;
    owner->modulationDot.repaint();
}

void RBigKnobMain::mpc_unfocus()
{
    focusCallback = nullptr;
    owner->modulationDot.dimmed = false;
    owner->modulationDot.repaint();
}
