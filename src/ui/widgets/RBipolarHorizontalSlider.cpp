/*
 * A bipolar amount slider that drags relatively along the horizontal over a continuous 0..1 range,
 * with no text box or popup. Its paint fills a full-width track, then the span between the middle
 * and the value.
 */
#include "ui/widgets/RBipolarHorizontalSlider.h"

#include <algorithm>

RBipolarHorizontalSlider::RBipolarHorizontalSlider (SourceInfo& source) : sourceInfo (&source)
{
    // Relative horizontal drag: a click alone never jumps the amount to where the pointer is.
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setRange (0.0, 1.0, 0.0);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 90, 0);
    setPopupDisplayEnabled (false, false, nullptr);
    setDoubleClickReturnValue (false, 0.5);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

juce::Range<float> RBipolarHorizontalSlider::barRange() const
{
    const auto w = (float) getWidth();
    const auto v = (float) getValue();
    const auto half = w / 2.0f;
    // Width 200: value 0.3 gives 60..100, value 0.8 gives 100..160, and the middle value gives an
    // empty bar.
    const auto start = std::min (v <= 0.5f ? v * w : half, w);
    const auto end = v <= 0.5f ? half : v * w;
    return { start, std::max (start, end) };
}

void RBipolarHorizontalSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto top = (float) getHeight() / 2.0f;

    g.setColour (sourceInfo->colour (37));
    g.fillRoundedRectangle (0.0f, top, w, 3.0f, 1.5f);

    const auto bar = barRange();
    g.setColour (sourceInfo->colour (2));
    g.fillRoundedRectangle (bar.getStart(), top, bar.getLength(), 3.0f, 1.5f);
}
