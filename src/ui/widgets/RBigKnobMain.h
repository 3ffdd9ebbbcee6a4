#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/ModulationPopupClient.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class RBigKnob;

// The rotary slider at the centre of a big knob: it draws the knob body (a shaded disc with a rim
// and a pointer), takes the mouse, and answers the hover tooltip, the help strip and the
// modulation pop-up for its owner, whose parameter and ring state it reads and writes. It holds no
// parameter of its own: the owner attaches it. Message thread only.
class RBigKnobMain : public juce::Slider,
                     public PluginTooltipClient,
                     public ModulationPopupClient,
                     public EducationalTooltipClient
{
public:
    RBigKnobMain (SourceInfo& sourceInfo, RBigKnob* owner);
    ~RBigKnobMain() override;

    void paint (juce::Graphics& g) override;
    // Runs the pop-up's focus callback when a drag of the knob ends, before the owner hears of it.
    void stoppedDragging() override;

    juce::String getTooltipText() override;
    juce::String getEducationalTooltipText() override;

    int getKnobID() override;
    void showRelativeArcValue (float amount, bool bipolar) override;
    void clearRelativeArc() override;
    void mpc_focus (std::function<void()> callback) override;
    void mpc_unfocus() override;

    // ---- geometry and texts, as paint and the tooltip use them ----
    // The largest square centred in the slider: the body's bounds.
    juce::Rectangle<float> bodySquare() const;
    // The pointer's turn from twelve o'clock, clockwise in radians: 0 at the middle value.
    float pointerAngle() const;
    // The pointer before it is turned: a small upright bar near the top of the body.
    juce::Rectangle<float> pointerBounds() const;
    // A value text as the tooltip shows it: a time in milliseconds with exactly two decimals,
    // anything else unchanged.
    static juce::String formatTooltipText (const juce::String& valueText);
    // A previewed routing amount (slider position 0..1) moved down onto a whole step of the signed
    // amount, i.e. a multiple of half the option's step; a step of 0 leaves it.
    static float snapRelativeAmount (float amount, float step);

    SourceInfo* sourceInfo;
    // Active body colours and the pointer; without it the body is drawn inactive and pointerless.
    bool activeLook = true;
    RBigKnob* owner;
    std::function<void()> focusCallback;

private:
    JUCE_DECLARE_NON_COPYABLE (RBigKnobMain)
};
