#pragma once

namespace QuenloftCore
{
class ModifiersState;
}

// The effects' modulatable parameters as the parameters drive them. The effects are built on the
// parameters, so the parameters reach them only through this.
class EffectModulations
{
public:
    virtual ~EffectModulations() = default;

    // Every modulatable effect parameter evaluated at t in the display voice's state and handed
    // to its effect. Audio thread: allocates nothing.
    virtual void applyModulations (float t, QuenloftCore::ModifiersState& state) = 0;

    // Every modulatable effect parameter's display value, in its selected scaling, handed to its
    // effect: what the effects hold while no voice sounds.
    virtual void applyDisplayValues() = 0;
};
