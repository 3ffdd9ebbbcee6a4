#pragma once

#include "params/Formula.h"
#include "params/MPF.h"
#include "params/Modifier.h"
#include "params/ModifiersState.h"

namespace QuenloftCore
{
// A modulator whose source passes through a remap curve and is scaled by an amount parameter.
// Not copyable, and neither is any modulator built on it.
class RemappedModifier : public Modifier
{
public:
    // The amount parameter is not owned.
    RemappedModifier (int idToUse, bool defaultBipolarToUse, bool cacheByTimeToUse, MPF* amountParameterToUse)
        : Modifier (idToUse, defaultBipolarToUse, cacheByTimeToUse), amountParameter (amountParameterToUse)
    {
    }

    float getAmount() override { return amountParameter->get(); }

    Formula curve;
    MPF* amountParameter;

protected:
    // The amount for the voice at t becomes the depth.
    void evaluateDepth (float t, ModifiersState& state) noexcept { depth = amountParameter->execute (t, state); }

    // A source position in 0..1 through the curve, scaled by the depth last evaluated.
    float remap (float x, const ModifiersState& state) const noexcept
    {
        return curve.calculatePoint (x, state.isDisplayVoice) * depth;
    }

private:
    JUCE_DECLARE_NON_COPYABLE (RemappedModifier)
};
} // namespace QuenloftCore
