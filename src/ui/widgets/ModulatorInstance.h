#pragma once

#include "params/Mod.h"
#include "params/ModMatrix.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/RPowerButton.h"
#include "ui/widgets/RSimpleKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A small text label that runs an action when pressed. Its look does not change with the pointer.
class DropdownButton : public juce::Component
{
public:
    DropdownButton (SourceInfo& sourceInfo, juce::String text);
    ~DropdownButton() override = default;

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    // Any mouse button. The action may destroy this button.
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    SourceInfo& sourceInfo;
    juce::String text;
    juce::Typeface::Ptr typeface;
    int colourIndex = 36;
    juce::Font font;
    juce::Justification justification { juce::Justification::centred };
};

// One routing of a control, edited in place: amount knob, polarity glyph, the modulator's name,
// a bin and a power switch. A row shows its record as it was when built; every edit but the
// amount makes the matrix tell the knob's listeners, whose owner rebuilds the whole list, so the
// polarity, bin and power actions may destroy the row before they return. They read everything
// they need before the call into the matrix and touch nothing of the row after it.
class ModulatorInstance : public juce::Component, public PaletteListener
{
public:
    ModulatorInstance (SourceInfo& sourceInfo, QuenloftCore::Mod& record, ModMatrix& matrix,
                       std::function<void (float, bool)> onAmountChange, std::function<void()> onAmountDragEnd);
    ~ModulatorInstance() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void manageColors() override;

    // Amount 0 sits at the knob's centre: the knob shows 0.5 amount + 0.5.
    static double knobValueForAmount (float amount) noexcept { return 0.5 * (double) amount + 0.5; }
    static float amountForKnobValue (double v) noexcept { return (float) (2.0 * v - 1.0); }

    bool hovered = false;
    DropdownButton sourceName;
    DropdownButton polarity;
    RPowerButton powerButton;
    juce::DrawableButton removeButton;
    RSimpleKnob amountKnob;
    ModMatrix& matrix;
    SourceInfo& sourceInfo;
    int modId;
    std::function<void (float, bool)> onAmountChange;
    std::function<void()> onAmountDragEnd;

private:
    // The routing's bipolar flag as the matrix holds it now (false once it is gone).
    bool currentBipolar();

    PaletteListenerRegistration paletteRegistration;

    JUCE_DECLARE_NON_COPYABLE (ModulatorInstance)
};
