#pragma once

#include "ui/lookandfeel/FittedText.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the effect-type choosers: an outlined box with its text and a small open chevron,
// and a pop-up that drops from the text, inside the editor, with centred rows as large as the box
// or as wide as the longest text needs.
class MyComboLAF : public juce::LookAndFeel_V4
{
public:
    explicit MyComboLAF (SourceInfo& source);

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    // The menu opens inside the editor: the window keeps the keyboard, and a press outside the
    // menu only closes it.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    // The font and area the box's text is drawn with, inside the label's 1 px inset.
    TextFitting::Placement labelTextPlacement (const juce::Label& label) const;

    // The open downward chevron of the button area (x, y, w, h).
    void drawComboArrow (juce::Graphics& g, int x, int y, int width, int height, bool enabled) const;
    juce::Path comboArrowPath (int x, int y, int width, int height) const;
    // The highlight and text rectangle of a menu row.
    static juce::Rectangle<float> itemContentBounds (juce::Rectangle<int> area);
    juce::Colour highlightColour() const;

    juce::Typeface::Ptr typeface;
    juce::Font font;
    float itemWidth = 90.0f;
    float itemHeight = 20.0f;
    SourceInfo& sourceInfo;
    juce::Colour popupOutline { 0xffe8e8f0 };
};
