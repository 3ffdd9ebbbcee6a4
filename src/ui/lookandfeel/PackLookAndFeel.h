#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SourceInfo;

// The look of the preset-pack chooser (its combo box, the call-out box and the list of packs,
// whose rows the chooser paints through the menu drawing operations here) and of the sample
// browser's lists. Drawing reads the current theme at every call; the colour ids set at
// construction keep the theme of that moment.
class PackLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PackLookAndFeel (SourceInfo& sourceInfo);
    ~PackLookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    juce::MouseCursor getMouseCursorFor (juce::Component&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    // A menu of this look lies inside the editor; a press outside it only closes it.
    void preparePopupMenuWindow (juce::Component& window) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    void drawComboArrow (juce::Graphics&, int x, int y, int width, int height, bool isEnabled) const;

    // Every component drawn with this look shows the pointing hand.
    bool handCursor = false;
    SourceInfo& sourceInfo;
    // Scroll bars 0 px wide (not shown); otherwise 10 px.
    bool hideScrollbars = true;
    // Pack name -> cover image, decoded once and stored here by the pack chooser.
    juce::HashMap<juce::String, juce::Image> coverImages;
    // The "NEW PACK" plus, recoloured in place to follow the theme.
    std::unique_ptr<juce::Drawable> newPackIcon;

private:
    // Thumbs and list outlines.
    juce::Colour scrollbarColour() const;
};
