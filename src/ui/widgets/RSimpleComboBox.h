#pragma once

#include "ui/lookandfeel/DropdownLAF.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The themed drop-down for small choice parameters: the chosen item's text and a chevron in one
// theme colour, with no box, changing colour under the mouse. Its pop-up is drawn by its own
// DropdownLAF; the owner fills the items and binds the parameter.
class RSimpleComboBox : public juce::ComboBox, public PaletteListener, public EducationalTooltipClient
{
public:
    explicit RSimpleComboBox (SourceInfo& source);
    ~RSimpleComboBox() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void manageColors() override;
    // The help sentence of the shown item; an unlisted item keeps the last one.
    juce::String getEducationalTooltipText() override;

    struct FaceLayout
    {
        juce::Rectangle<int> chevron;
        juce::Rectangle<int> text;
        juce::Justification justification { juce::Justification::centredRight };
    };
    // Where the chevron and the text go for the current size, layout, font and text.
    FaceLayout faceLayout() const;
    // The font and area the face text is drawn with: fitted to the text's box, within the box.
    TextFitting::Placement facePlacement() const;
    juce::Font faceFont() const;

    int layoutMode = 0;  // 0 chevron right, 1 chevron left, 2 text and chevron centred together
    int colourIndex = 36;
    int hoverColourIndex = 36;
    float fontHeight = 16.0f;
    bool hovered = false;
    juce::String lastHelpText;
    SourceInfo& sourceInfo;
    DropdownLAF dropdownLookAndFeel { sourceInfo };
    PaletteListenerRegistration paletteRegistration { sourceInfo, this };
};
