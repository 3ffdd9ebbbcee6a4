#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A slider drawn as a flat bipolar bar around its middle (0.5 is no modulation), a compact
// pop-up menu of fixed 60 x 20 rows and a combo box that stays blank. Colours come from the
// active accent palette at every call, so a palette change shows at the next repaint.
class ModAmountLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit ModAmountLookAndFeel (SourceInfo& sourceInfo);

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    static constexpr juce::uint32 highlightOutline = 0xff282828;
    static constexpr juce::uint32 menuText = 0xff99498a;

private:
    SourceInfo& sourceInfo;
};
