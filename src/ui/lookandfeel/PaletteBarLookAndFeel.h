#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SourceInfo;

// The flat look shared by the palette-coloured choosers: a linear slider drawn as a bar growing
// from its centre (0.5) towards the value, a menu of fixed 60 x 20 rows without a border on the
// pale accent, rows that carry a round mark when ticked, disabled or opening a sub-menu, and a
// combo box whose own text never shows. The accent palette is read at every call, so a palette
// change shows at the next repaint. Subclasses draw the combo box and choose the menu's text colour.
class PaletteBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 highlightOutline = 0xff282828;

    explicit PaletteBarLookAndFeel (SourceInfo& sourceInfo);

    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    int getPopupMenuBorderSize() override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

protected:
    virtual juce::Colour menuTextColour() = 0;
    // Where the bar of a value ends along a slider of the given length. Products are formed in
    // double precision; a subclass may round differently, which moves a bar's anti-aliased edge
    // by 1/256 pixel now and then.
    virtual float barEnd (double value, float length) const;

    SourceInfo& sourceInfo;
};
