#pragma once

#include "ui/lookandfeel/FittedText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

// The fitting itself sits with the look-and-feels (they draw fitted text too); the controls take
// it from here with the label.
namespace TextFitting
{
// A one-line label whose font is the given one and whose text is drawn fitted into its text area,
// or into the part of it left free of a neighbour.
class FittedLabel : public juce::Label
{
public:
    FittedLabel() = default;

    // The right end, in the label's coordinates, of the text area's free part; a neighbour at the
    // label's right keeps the text left of its left edge. Repaints when it changes.
    void setFreeRight (float right);
    // The whole text area is free again.
    void clearFreeRight() { setFreeRight (std::numeric_limits<float>::max()); }

    // The font and area the text is drawn with.
    Placement placement() const;
    // The text area inside the border, and its free horizontal span.
    juce::Rectangle<float> textArea() const;
    juce::Range<float> freeSpan() const;

    void paint (juce::Graphics& g) override;

private:
    float freeRight = std::numeric_limits<float>::max();

    JUCE_DECLARE_NON_COPYABLE (FittedLabel)
};
} // namespace TextFitting
