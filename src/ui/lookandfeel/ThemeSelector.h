#pragma once

#include "ui/lookandfeel/PaletteBarLookAndFeel.h"

// A colour chooser drawn in the accent palette: a combo box shows the five palette colours as
// swatches, its menu lists plain texts on the pale accent, and a linear slider shows a bar growing
// from its centre. It reads palette colours only, so it looks the same in both themes.
class ThemeSelector : public PaletteBarLookAndFeel
{
public:
    explicit ThemeSelector (SourceInfo& sourceInfo);
    ~ThemeSelector() override = default;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    using PaletteBarLookAndFeel::sourceInfo;

protected:
    juce::Colour menuTextColour() override;
    float barEnd (double value, float length) const override;
};
