#pragma once

#include "params/Formula.h"

#include <vector>

class EnvelopeAttachment;
class EnvelopeTensionAttachment;

// The curve an envelope panel shows and edits: four points standing for the attack, decay, sustain
// and release parameters. Point 1 ends the attack (at height 1), point 2 the decay (at the sustain
// level), point 3 the release (at 0). Dragging a point writes the stage parameters through the
// attachments; a parameter changed elsewhere moves its point through its attachment. It is display
// and editing only: never saved, never evaluated by a modulator.
class EnvelopeFormula : public Formula
{
public:
    EnvelopeFormula();

    juce::Point<double> movePoint (int index, double x, double y, bool tensionDrag) override;
    int addPoint (double x, double y, double tension) override;
    void removePoint (int index) override;
    void resetTension (int index) override;

    // Moves the curve to a stage parameter's normalised value (0 attack, 1 decay, 2 sustain,
    // 3 release). Message thread; the attachments post these here.
    void applyStageValue (int stage, float value);

    // Sets the tension of the segment that ends at point segment + 1. Message thread.
    void applySegmentTension (int segment, float tension);

    // A stage's length as a fraction of maxStageLength for its parameter's value: exponential,
    // 2^-13 at 0 and 1 at 1. stageValueFor is the inverse, the value a dragged point writes, so
    // that the point stays where it was dropped when the value comes back from the parameter (a
    // reload, an undo, a controller).
    static float stageFractionFor (float value) noexcept;
    static float stageValueFor (double fraction) noexcept;

    std::vector<EnvelopeAttachment*> attachments;
    std::vector<EnvelopeTensionAttachment*> tensionAttachments;
    double maxStageLength = 0.33;

private:
    JUCE_DECLARE_NON_COPYABLE (EnvelopeFormula)
};
