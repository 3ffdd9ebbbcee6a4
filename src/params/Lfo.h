#pragma once

#include "params/Formula.h"
#include "params/MPF.h"
#include "params/Modifier.h"
#include "params/Scaling.h"

#include <algorithm>
#include <cmath>

// A low-frequency oscillator: plays its user-drawn cycle at a tempo division, a frequency in hertz
// or a number of grains per cycle, from each voice's own phase or from a phase shared by all
// voices, and can fold its output back into 0..1 several times.
//
// One object serves every voice. Its parameters are evaluated with the asking voice's modulation;
// the shared fields (depth, increment, freePhase) are rewritten by every evaluation, which is sound
// because only the audio thread evaluates.
class Lfo : public QuenloftCore::Modifier
{
public:
    static constexpr int numDivisions = 14;

    // Rate scaling options, in the order the rate parameter registers them.
    enum RateMode
    {
        bpmRate = 0,
        hzRate = 1,
        grainSyncRate = 2
    };

    // Phase scaling options of the phase parameter.
    enum PhaseMode
    {
        retrigPhase = 0,
        freePhaseMode = 1
    };

    // id 1..3, index 0..2 (the slot in the voice state's LFO arrays). The parameters and the shape
    // are not owned and must outlive the LFO.
    Lfo (int id,
         int index,
         QuenloftCore::MPF* modulus,
         QuenloftCore::MPF* phaseOffset,
         QuenloftCore::MPF* rate,
         QuenloftCore::MPF* gain,
         Formula* shape);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;

    // The gain parameter's own value, unmodulated.
    float getAmount() override;

    // The one rule for the modulus: the cycle's values are multiplied by 2 to this power (0 to 3)
    // and wrapped into 0..1. The panel's knob, its folded curve and the value text take the same
    // step, so what is shown is what sounds.
    static int modulusExponent (float modulusValue) noexcept
    {
        return static_cast<int> (std::clamp (std::floor (3.0f * modulusValue), 0.0f, 3.0f));
    }

    // Advances the free-running phase by one block at the rate of the latest evaluation.
    void endOfBuffer (int numSamples) override;

    QuenloftCore::MPF* modulus;
    QuenloftCore::MPF* phaseOffset;
    QuenloftCore::MPF* rate;
    int index;
    double freePhase = 0.0;                          // cycles, kept in 0..1
    float sampleRate = 44100.0f;
    double increment = static_cast<double> (0.01f);  // cycles per sample, or per grain in grain sync
    QuenloftCore::MPF* gain;
    float bpm = 100.0f;
    Formula* shape;
    // Cycle lengths of the tempo mode in bars of four beats, longest first.
    QuenloftCore::DiscreteScaling divisions;

private:
    JUCE_DECLARE_NON_COPYABLE (Lfo)
};
