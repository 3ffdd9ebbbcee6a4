#pragma once

#include "ui/lookandfeel/EducationalTooltipClient.h"
#include "ui/lookandfeel/PopupClickShield.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the themed combo boxes and their pop-up menus. The menus open inside the plug-in
// editor on a rounded panel in the theme's colours, with rows as wide as their text and a tick on
// the chosen row. Colours and the font are read from the theme source at every paint.
class DropdownLAF : public juce::LookAndFeel_V4
{
public:
    explicit DropdownLAF (SourceInfo& source);

    // The text box of a combo box: explains the item it shows in the help strip.
    class LabelWTooltips : public juce::Label, public EducationalTooltipClient
    {
    public:
        LabelWTooltips() : juce::Label (juce::String(), juce::String()) {}

        juce::String getEducationalTooltipText() override { return helpTextForItem (getText()); }
    };

    // The help sentence of a chooser item, matched exactly; empty for any other text.
    static juce::String helpTextForItem (const juce::String& itemText);

    // Where a menu row of the given area draws its parts.
    struct ItemGeometry
    {
        juce::Rectangle<int> inner;     // the row less 1 px on each side
        juce::Rectangle<int> highlight;
        juce::Rectangle<int> text;
        juce::Rectangle<int> tick;
        juce::Rectangle<int> subMenu;
    };
    static ItemGeometry itemGeometry (juce::Rectangle<int> area);
    // The font of a menu row's text.
    juce::Font itemFont() const;
    static juce::Rectangle<float> panelBounds (int width, int height);

    juce::MouseCursor getMouseCursorFor (juce::Component& component) override;
    void drawPopupMenuBackground (juce::Graphics&, int, int) override {}
    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height, const juce::PopupMenu::Options&) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void preparePopupMenuWindow (juce::Component& window) override;
    // Every menu of this look opens inside the editor of the component it belongs to: the window
    // keeps the keyboard, and a press outside the menu only closes it.
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options& options) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;
    void drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) override {}

    juce::Colour outlineColour() const;
    juce::Colour highlightColour() const;

private:
    SourceInfo& sourceInfo;
};
