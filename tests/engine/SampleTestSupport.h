/*
 * Test helpers for Sample: a repitch parameter, stereo buffers filled sample by sample (seeded
 * noise or a sine), loading a buffer into a slot, and copying a slot's padded channel arrays.
 * makeNoise and makeSine both build on makeAudio, so each buffer is fully determined by its
 * arguments.
 */
#pragma once

#include "engine/Sample.h"
#include "params/MPF.h"
#include "params/Scaling.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace quenloft_test
{
inline std::unique_ptr<QuenloftCore::MPF> makeRepitchParameter (float value)
{
    return std::make_unique<QuenloftCore::MPF> ("sample 1 repitch", value,
                                                std::make_unique<QuenloftCore::PolynomialScaling> (1.0f, 0.0f, 1.0f),
                                                1, 0, nullptr, "default", 0.0f, false);
}

inline juce::AudioBuffer<float> makeAudio (int channels, int frames, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    // The generator is called channel by channel, so noise for channel 1 continues the random
    // stream of channel 0 and the two channels differ.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, value (ch, i));
    return buffer;
}

inline juce::AudioBuffer<float> makeNoise (int channels, int frames, unsigned seed, float amplitude = 0.8f)
{
    // The same seed gives the same buffer on every call; gen and dist are captured by reference
    // and live until makeAudio returns.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    return makeAudio (channels, frames, [&] (int, int) { return dist (gen); });
}

inline juce::AudioBuffer<float> makeSine (int channels, int frames, double rate, double hz, float amplitude = 0.5f)
{
    return makeAudio (channels, frames, [=] (int, int i) {
        // Every channel gets the same tone; at hz 1000 and rate 44100 the phase advances about
        // 0.1425 radians per frame.
        return (float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate));
    });
}

// Loads the audio at once; the slot's own engine rate decides whether it is resampled.
inline void load (QuenloftCore::Sample& slot, const juce::AudioBuffer<float>& audio, int rate)
{
    slot.requestSetAudio (audio, rate, nullptr);
}

// The padded arrays as they stand.
inline std::vector<float> padded (const QuenloftCore::Sample& slot, int channel)
{
    // Any channel other than 0 reads the right array, and the copy runs over paddedLength entries,
    // padding included.
    const float* data = channel == 0 ? slot.leftChannel : slot.rightChannel;
    return std::vector<float> (data, data + slot.paddedLength);
}
} // namespace quenloft_test
