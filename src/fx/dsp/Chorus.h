#pragma once

#include "fx/dsp/ModulatedDelay.h"
#include "fx/dsp/StereoSpread.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace orrin
{
// Stereo chorus core: one modulated delay per channel between 7.5 ms and 20 ms, the right
// channel's sine a quarter period ahead of the left's, a 150 Hz high-pass in the wet and feedback
// path.
class Chorus : public ModulatedDelay
{
public:
    // Starts out prepared for 48 kHz stereo, so that a block run before the first real prepare
    // touches valid storage.
    Chorus();

    // Allocates the delay line and the filters for the processing set-up (keeping their
    // storage when it suffices), clears them, snaps feedback to 0 and depth to 0.5. The LFO
    // phase continues.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // The modulated delay and the wet blend, in place, on the prepared channels the buffer has.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float halfRange = 0.0f;           // half the modulation swing, samples
    float centre = 0.0f;              // delay at LFO 0, samples

private:
    JUCE_DECLARE_NON_COPYABLE (Chorus)
};

// The chorus, then the spread stage.
using TChorus = SpreadEffect<Chorus>;
} // namespace orrin
