#pragma once

#include "ui/lookandfeel/PaletteBarLookAndFeel.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A slider drawn as a flat bipolar bar around its middle (0.5 is no modulation), a compact
// pop-up menu of fixed 60 x 20 rows and a combo box that stays blank. Colours come from the
// active accent palette at every call, so a palette change shows at the next repaint.
class ModAmountLookAndFeel : public PaletteBarLookAndFeel
{
public:
    explicit ModAmountLookAndFeel (SourceInfo& sourceInfo);

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;

    static constexpr juce::uint32 menuText = 0xff99498a;

protected:
    juce::Colour menuTextColour() override { return juce::Colour (menuText); }
};
