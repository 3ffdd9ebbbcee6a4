#pragma once

#include "fx/dsp/ModulatedDelay.h"
#include "fx/dsp/Spline.h"
#include "fx/dsp/StereoSpread.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <vector>

namespace orrin
{
// Flanger core: one delay between 0.6 ms and 10 ms shared by every channel, swept by a sine read
// through a spline, with a 150 Hz high-pass in the wet and feedback path.
class Flanger : public ModulatedDelay
{
public:
    enum Shape : size_t
    {
        sine = 0,
        triangle = 1,
        fallingRamp = 2,
        square = 3
    };

    // Builds the four shape splines (allocates) and starts out prepared for 48 kHz stereo.
    Flanger();

    // Allocates the delay line and the filters for the processing set-up (keeping their
    // storage when it suffices), clears them, snaps feedback to 0 and depth to 0.5. The LFO
    // phase continues.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float range = 0.0f;               // full swing, samples

    // One period of each shape on a closed grid of tableSize + 1 points.
    std::int32_t tableSize = 256;
    std::vector<std::vector<double>> shapeTables;
    std::vector<double> xGrid;
    std::vector<Spline<double, double>> shapes;

    bool running = true;              // the LFO moves (rate above 0)

private:
    JUCE_DECLARE_NON_COPYABLE (Flanger)
};

// The flanger, then the spread stage.
using TFlanger = SpreadEffect<Flanger>;
} // namespace orrin
