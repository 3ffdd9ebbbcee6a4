#pragma once

#include "support/ProcessorHarness.h"

#include <cmath>
#include <random>

namespace quenloft_test
{
// Sine plus a little noise on both channels, 0.4 and 0.1 in amplitude.
inline juce::AudioBuffer<float> sineAndNoise (int frames, double sampleRate, double hz, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, (float) (0.4 * std::sin (2.0 * M_PI * hz * i / sampleRate)) + noise (rng));
    return audio;
}

// The heaviest load of sample reads: 100 ms grains, 32 to a spacing (about 32 sounding per held
// note), each at its own pitch within an octave either way (random 1 on pitch), its own position
// (full scatter) and its own pan (random 2 on pan); the voices alone in the output, no per-grain
// effect, slot 1 loaded with two seconds of audio.
inline void setUpDenseGrains (ProcessorHarness& h, double sampleRate)
{
    h.voicesOnly();
    h.loadAudio (0, sineAndNoise ((int) (2 * sampleRate), sampleRate, 220.0, 1u), (int) sampleRate);

    auto& s = h->host.set;
    // 100 ms / 32 = 3.125 ms apart: 2^(12 (1 - x)) ms.
    ProcessorHarness::selectOption (*s.rate, "milliseconds");
    setParameter (*s.rate, (float) (1.0 - std::log2 (3.125) / 12.0));
    ProcessorHarness::selectOption (*s.sizeRatio, "exponential");
    setParameter (*s.sizeRatio, 1.0f);
    setParameter (*s.scatter, 1.0f);
    setParameter (*s.compressorOnOff, 0.0f);
    setParameter (*s.filterOnOff, 0.0f);
    setParameter (*s.blurOnOff, 0.0f);
    setParameter (*s.rand1Smoothing, 0.0f);
    setParameter (*s.rand2Smoothing, 0.0f);
    // The pitch curve spans 8 octaves, so a quarter of a bipolar walk moves it an octave either way.
    h->parameters.restoreModification (0, 7, s.pitch->knobId, 0.25f, true, true);
    h->parameters.restoreModification (0, 8, s.pan->knobId, 1.0f, true, true);
}

inline juce::MidiBuffer tenHeldNotes()
{
    juce::MidiBuffer notes;
    for (int note : { 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 })
        notes.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return notes;
}
} // namespace quenloft_test
