/*
 * Runs the whole processor through ProcessorHarness at 44.1 kHz in 512-sample blocks. The checks
 * are: the grain rate against the milliseconds curve, bit-identical renders under an overridden
 * random source, a NaN spacing not stalling rendering, and no heap allocation in processBlock
 * across note-ons, stealing, wheels, note-off and the switch to mono. Each test builds its own
 * harness, loads slots, sets parameters and then renders. Grain counts come from a
 * RecordingGrainListener that is added to the synth before any block runs.
 */
#include "engine/SampleTestSupport.h"
#include "params/Scaling.h"
#include "platform/RandomSource.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/RecordingGrainListener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace quenloft_test
{
namespace
{
// Slot 1 gets a two-channel 440 Hz sine. The second slot, when asked for, gets 30000 frames of
// noise from seed 7 at amplitude 0.5.
void loadSines (ProcessorHarness& h, bool secondSlot)
{
    h.loadAudio (0, makeSine (2, 44100, 44100.0, 440.0), 44100);
    if (secondSlot)
        h.loadAudio (1, makeNoise (2, 30000, 7u, 0.5f), 44100);
}

juce::MidiBuffer chord (std::initializer_list<int> notes, int position = 0)
{
    juce::MidiBuffer midi;
    // Every note starts at the same sample position, with velocity 100 on channel 1.
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
    return midi;
}

// Every per-grain stage switched on, at the densest grain rate.
void everyEffectOn (ProcessorHarness& h)
{
    auto& s = h->host.set;
    setParameter (*s.compressorOnOff, 1.0f);
    setParameter (*s.filterOnOff, 1.0f);
    setParameter (*s.blurOnOff, 1.0f);
    setParameter (*s.blurFeedback, 0.7f);
    setParameter (*s.blurWarp, 0.3f);
    setParameter (*s.filterCutoff, 0.6f);
    setParameter (*s.compressorHorizontal, 0.5f);
    setParameter (*s.scatter, 0.3f);
    setParameter (*s.rate, 1.0f);
}
} // namespace

// A grain every x ms: 44.1 samples at x = 1 gives 1000 grains a second, 64 ms about 15.6.
TEST (EngineEndToEnd, GrainsPerSecondFollowTheRate)
{
    struct Case
    {
        // low and high are inclusive bounds on the number of grains started in one second.
        float x;
        long low, high;
    };
    // The milliseconds curve is 2^(12 (1 - x)) ms. At x = 0.5 that is 64 ms, or 2822.4 samples,
    // and 44100 / 2822.4 is about 15.6, so 15 or 16 grains fit depending on where the first one
    // falls.
    for (const auto& c : { Case { 1.0f, 999, 1001 }, Case { 0.5f, 15, 16 } })
    {
        SCOPED_TRACE (c.x);
        ProcessorHarness h (44100.0, 512);
        loadSines (h, false);
        RecordingGrainListener listener;
        h->synth.addGrainListener (&listener);
        // The option must be selected before the value is set; otherwise x would be read through
        // another curve.
        ASSERT_TRUE (ProcessorHarness::selectOption (*h->host.set.rate, "milliseconds"));
        setParameter (*h->host.set.rate, c.x);

        h.render (44100, chord ({ 60 }));
        EXPECT_GE (listener.total.load(), c.low);
        EXPECT_LE (listener.total.load(), c.high);
        ASSERT_FALSE (listener.calls.empty());
        // The last grain's spacing is in samples: 1 ms is 44.1, and 64 ms is 2822.4.
        EXPECT_NEAR (listener.calls.back().spacing, c.x == 1.0f ? 44.1f : 64.0f * 44.1f, 1e-2f);
    }
}

// The same note with the same random draws gives the same samples, bit for bit.
TEST (EngineEndToEnd, TheSameNoteWithTheSameDrawsIsBitIdentical)
{
    auto renderWithSeed = [] (int seed) -> juce::AudioBuffer<float>
    {
        std::uint32_t state = (std::uint32_t) seed;
        // Replaces the 31-bit random source for as long as the source object lives, with a linear
        // congruential step. Shifting right by one keeps each draw within 31 bits and
        // non-negative, and a given seed always repeats the same sequence.
        QuenloftCore::ScopedRand31Override source ([&state] {
            state = state * 1664525u + 1013904223u;
            return (int) (state >> 1);
        });

        ProcessorHarness h (44100.0, 512);
        loadSines (h, true);
        everyEffectOn (h);
        setParameter (*h->host.set.rate, 0.7f);
        EXPECT_TRUE (ProcessorHarness::selectOption (*h->host.set.morph, "random"));
        setParameter (*h->host.set.morph, 0.5f);
        juce::MidiBuffer midi = chord ({ 60 });
        // The note-off at sample 30000 brings the release into the compared second as well.
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 30000);
        return h.render (44100, midi);
    };

    const auto first = renderWithSeed (1);
    const auto second = renderWithSeed (1);
    const auto other = renderWithSeed (2);

    // Makes sure the comparison is not between two silent buffers.
    ASSERT_GT (first.getMagnitude (0, 0, 44100), 0.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (std::memcmp (first.getReadPointer (ch), second.getReadPointer (ch), sizeof (float) * 44100), 0) << ch;
        // Seed 2 must change the samples, which shows that the draws actually reach the audio.
        EXPECT_NE (std::memcmp (first.getReadPointer (ch), other.getReadPointer (ch), sizeof (float) * 44100), 0) << ch;
    }
}

// A rate curve that gives no usable spacing must not hold the audio thread: the display voice
// starts at most one grain per block and the blocks keep coming.
TEST (EngineEndToEnd, ANaNSpacingFromTheModelDoesNotHang)
{
    ProcessorHarness h (44100.0, 512);
    loadSines (h, false);
    RecordingGrainListener listener;
    h->synth.addGrainListener (&listener);
    auto& rate = *h->host.set.rate;
    // Appends a scaling that returns NaN for any input and selects it as the last option, so every
    // spacing the rate gives is NaN.
    rate.addScaling (std::make_unique<QuenloftCore::CustomScaling> ([] (float) { return std::numeric_limits<float>::quiet_NaN(); }),
                     nullptr, "broken", 0.0f, false);
    rate.setSelectedScalingOption (rate.getNumScalingOptions() - 1);

    const auto out = h.render (44100, chord ({ 60, 64, 67 }));
    EXPECT_GT (listener.total.load(), 0);
    // Rounding up, 44100 samples span (44100 + 511) / 512 = 87 blocks. Even with three notes held,
    // the total may not exceed one grain per block.
    EXPECT_LE (listener.total.load(), (44100 + 511) / 512);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << ch << ", " << i;
}

// Ten voices with every per-grain stage on, through the processor's whole block: note handling,
// stealing, the mode switch, rendering and the slots' handshake allocate nothing.
TEST (EngineEndToEnd, RenderingAllocatesNothing)
{
    // The counter works through malloc, which a sanitizer takes over, so the test has nothing to
    // measure there.
    if (! ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    ProcessorHarness h (44100.0, 512);
    loadSines (h, true);
    everyEffectOn (h);
    RecordingGrainListener listener;
    h->synth.addGrainListener (&listener);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer first = chord ({ 60, 62, 64, 65, 67, 69, 71, 72, 74, 76 });
    juce::MidiBuffer steal = chord ({ 79 });
    juce::MidiBuffer wheels;
    // One block carries a pitch-wheel move, controller 1 and the note-off of 62, at samples 10, 20
    // and 30.
    wheels.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 10);
    wheels.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 20);
    wheels.addEvent (juce::MidiMessage::noteOff (1, 62), 30);
    juce::MidiBuffer none;
    juce::MidiBuffer monoNotes = chord ({ 48, 50 });

    long allocations = 0;
    // The counter covers only the processBlock call itself. Harness setup, the MIDI buffers and
    // setVoiceBehavior fall outside it.
    auto counted = [&] (juce::MidiBuffer& midi)
    {
        ScopedAllocationCounter counter;
        h->processBlock (block, midi);
        allocations += counter.count();
    };

    counted (first);
    for (int b = 0; b < 40; ++b)
        counted (none);
    // With ten notes held, an eleventh makes the synth steal a voice.
    counted (steal);
    counted (wheels);
    for (int b = 0; b < 40; ++b)
        counted (none);
    h.setVoiceBehavior (QuenloftCore::Synth::monoBehavior);
    counted (monoNotes);
    for (int b = 0; b < 20; ++b)
        counted (none);

    EXPECT_EQ (allocations, 0);
    // More than 1000 grains shows the counted blocks really ran the grain path at the densest
    // rate.
    EXPECT_GT (listener.total.load(), 1000);
    EXPECT_GT (block.getMagnitude (0, 0, 512), 0.0f);
}
} // namespace quenloft_test
