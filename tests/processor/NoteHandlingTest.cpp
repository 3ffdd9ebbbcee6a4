#include "processor/ProcessorTestSupport.h"

#include "engine/SampleTestSupport.h"
#include "platform/RandomSource.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quenloft_test
{
namespace
{
std::vector<int> heldNotes (const DravikAudioProcessor& p)
{
    std::vector<int> notes;
    for (int i = 0; i < p.synth.heldNotes.size(); ++i)
        notes.push_back (p.synth.heldNotes[i]);
    return notes;
}

void send (DravikAudioProcessor& p, std::initializer_list<juce::MidiMessage> messages, int samples = 64)
{
    render (p, samples, midiOf (messages));
}

void setVoiceBehavior (DravikAudioProcessor& p, int choice)
{
    setParameter (*p.host.voiceBehavior, p.host.voiceBehavior->convertTo0to1 ((float) choice));
}

int displayVoice (DravikAudioProcessor& p)
{
    int found = -1;
    for (int i = 0; i < p.synth.getNumVoices(); ++i)
        if (p.synth.voice (i).modifiersState.isDisplayVoice)
        {
            if (found >= 0)
                return -2;   // more than one
            found = i;
        }
    return found;
}
} // namespace

TEST (NoteHandling, PolyTakesFreeVoicesThenStealsTheOldestAndRestartsTheSameNote)
{
    PlayingProcessor p;

    // Ten notes in one slice share a stamp; the eleventh steals the lowest index.
    send (*p, { on (50), on (51), on (52), on (53), on (54), on (55), on (56), on (57), on (58), on (59) });
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ (voiceHolding (*p, 50 + i), i);
    send (*p, { on (60) });
    EXPECT_EQ (voiceHolding (*p, 60), 0);
    EXPECT_EQ (p->synth.voice (0).noteOnStamp, 64.0);
    EXPECT_EQ (voiceHolding (*p, 50), -1);
    EXPECT_EQ (heldNotes (*p), (std::vector<int> { 60, 59, 58, 57, 56, 55, 54, 53, 52, 51 }));
    EXPECT_EQ (p->synth.previousNote, 60);

    // With stamps apart, the voice started first goes: voice 1 (note 51, the oldest stamp left).
    send (*p, { on (61) });
    EXPECT_EQ (voiceHolding (*p, 61), 1);

    // The same note again restarts its own voice; no other voice is taken.
    const double before = p->synth.voice (5).noteOnStamp;
    send (*p, { on (55, 40) });
    EXPECT_EQ (voiceHolding (*p, 55), 5);
    EXPECT_GT (p->synth.voice (5).noteOnStamp, before);
    EXPECT_EQ (p->synth.voice (5).velocity, 40);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE (p->synth.voice (i).isActive) << i;

    // Both entries of a note played twice stay until two note-offs.
    send (*p, { off (55) });
    EXPECT_EQ (voiceHolding (*p, 55), -1);
    const auto held = heldNotes (*p);
    EXPECT_EQ (std::count (held.begin(), held.end(), 55), 1);
}

TEST (NoteHandling, TwoNoteOnsOfOneNoteInOneSliceNeedTwoNoteOffs)
{
    PlayingProcessor p;
    send (*p, { on (60), on (60) });
    EXPECT_EQ (heldNotes (*p), (std::vector<int> { 60, 60 }));
    EXPECT_EQ (voiceHolding (*p, 60), 0);
    EXPECT_FALSE (p->synth.voice (1).isAlive);

    send (*p, { off (60) });
    EXPECT_EQ (heldNotes (*p), (std::vector<int> { 60 }));
    send (*p, { off (60) });
    EXPECT_TRUE (heldNotes (*p).empty());

    // A note-off for a note nobody plays only touches the list and the resting flag.
    send (*p, { off (99) });
    EXPECT_TRUE (heldNotes (*p).empty());
}

TEST (NoteHandling, AStolenVoiceFadesOutAtTheEndOfItsSlice)
{
    for (const int n : { 512, 1 })
    {
        SCOPED_TRACE (n);
        const auto slice = [n] (bool steal)
        {
            PlayingProcessor p (44100.0, 512);
            QuenloftCore::seedRand31 (5);
            render (*p, 8192, midiOf ({ on (60) }), 512);
            // Nine more notes fill the voices in the same slice, ahead of the steal: when the
            // stolen voice fades, the slice holds its sound alone.
            auto midi = midiOf ({ on (61), on (62), on (63), on (64), on (65), on (66), on (67), on (68), on (69) });
            if (steal)
                midi.addEvent (on (70), 0);
            return render (*p, n, midi, n);
        };
        const auto stolen = slice (true);
        const auto plain = slice (false);
        ASSERT_GT (std::abs (plain.getSample (0, n - 1)), 1e-3f);

        // The stolen voice's sound falls away at the end of the slice. The slice then still gets
        // the young voices' first grains, the new note's, the DC remover and the always-running
        // distortion, so the exact ramp is left to the next test; what shows here is
        // that the steal changes nothing before the last ten samples and most of the sound at
        // the last one.
        const int m = std::min (n, 10);
        const float peak = plain.getMagnitude (0, n);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < n - m; ++i)
                ASSERT_NEAR (stolen.getSample (ch, i), plain.getSample (ch, i), 2e-3f * peak) << i;
            EXPECT_LT (std::abs (stolen.getSample (ch, n - 1)), 0.3f * std::abs (plain.getSample (ch, n - 1))) << ch;
        }
    }
}

// With a Gaussian window and the same draws for every grain, the nine young voices are still
// silent and the new note's first samples are pre-roll: the slice holds the stolen voice's sound
// alone, and its last min (n, 10) samples fall linearly to 0. Only the voices are heard, so the
// output is that slice after the DC remover, whose running mean also loses a window's share of
// every sample the fade takes away. A tone at a quarter of the rate keeps the mean of the sound
// itself near 0.
TEST (NoteHandling, AStolenVoicesLastSamplesFallLinearlyToZero)
{
    QuenloftCore::ScopedRand31Override source ([] { return 12345; });

    for (const int n : { 512, 1 })
    {
        SCOPED_TRACE (n);
        auto run = [n] (bool steal)
        {
            ProcessorHarness h (44100.0, 512);
            h.voicesOnly();
            h.loadAudio (0, makeSine (2, 44100, 44100.0, 11025.0), 44100);
            setParameter (*h->host.set.windowShape, 1.0f);
            setParameter (*h->host.set.compressorOnOff, 0.0f);
            // Grains of note 60 peak every 2697 samples from 8427 on; the steal lands near one.
            h.render (18944, midiOf ({ on (60) }));
            h.render (512, midiOf ({ on (61), on (62), on (63), on (64), on (65), on (66), on (67), on (68), on (69) }));
            return h.render (n, steal ? midiOf ({ on (70) }) : juce::MidiBuffer(), n);
        };
        const auto stolen = run (true);
        const auto plain = run (false);

        const float peak = plain.getMagnitude (0, 0, n);
        ASSERT_GT (peak, 0.01f);
        const int m = std::min (n, 10);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < n - m; ++i)
                ASSERT_EQ (stolen.getSample (ch, i), plain.getSample (ch, i)) << i;

            double removed = 0.0;
            for (int k = 0; k < m; ++k)
            {
                const int i = n - m + k;
                const double kept = 1.0 - (double) (k + 1) / (double) m;
                removed += (1.0 - kept) * plain.getSample (ch, i);
                const double expected = kept * plain.getSample (ch, i) + removed / DCOffsetRemoval::windowLength;
                EXPECT_NEAR (stolen.getSample (ch, i), expected, 1e-3 * peak) << i;
            }
        }
    }
}

TEST (NoteHandling, MonoRotatesThroughTheVoicesAndRetriggersTheHeldNoteAtVelocity100)
{
    PlayingProcessor p;
    setVoiceBehavior (*p, 0);
    send (*p, {}, 1);
    ASSERT_TRUE (p->synth.mono);

    send (*p, { on (60, 30) });
    EXPECT_EQ (p->synth.monoVoiceIndex, 1);
    EXPECT_EQ (voiceHolding (*p, 60), 1);
    send (*p, { on (64) }, 100);
    EXPECT_EQ (p->synth.monoVoiceIndex, 2);
    EXPECT_EQ (voiceHolding (*p, 64), 2);
    // The previous voice fades out by 0.94 a sample: still there after 100 samples, gone by 120.
    EXPECT_TRUE (p->synth.voice (1).isFadingOut);
    EXPECT_TRUE (p->synth.voice (1).isAlive);
    send (*p, {}, 20);
    EXPECT_FALSE (p->synth.voice (1).isAlive);

    send (*p, { off (64) });
    EXPECT_EQ (p->synth.monoVoiceIndex, 3);
    EXPECT_EQ (voiceHolding (*p, 60), 3);
    EXPECT_EQ (p->synth.voice (3).velocity, 100);
    EXPECT_EQ (p->synth.previousNote, 60);

    send (*p, { off (60) });
    EXPECT_EQ (voiceHolding (*p, 60), -1);
    EXPECT_TRUE (p->synth.voice (3).isAlive);   // releasing
    EXPECT_TRUE (p->synth.voice (3).modifiersState.released);
    EXPECT_EQ (p->synth.monoVoiceIndex, 3);

    // Round and round the ten voices. From the second note on, the voice left behind was held,
    // and its fade ends it within the slice (0.94^112 < 0.001).
    for (int i = 0; i < 12; ++i)
    {
        send (*p, { on (70 + i) }, 512);
        const int expected = (4 + i) % 10;
        EXPECT_EQ (p->synth.monoVoiceIndex, expected) << i;
        EXPECT_EQ (voiceHolding (*p, 70 + i), expected) << i;
        if (i > 0)
        {
            EXPECT_FALSE (p->synth.voice ((expected + 9) % 10).isAlive) << i;
        }
    }
}

TEST (NoteHandling, LegatoGlidesOneVoiceThereAndBack)
{
    PlayingProcessor p;
    setVoiceBehavior (*p, 1);
    send (*p, { on (60) });
    const int v = voiceHolding (*p, 60);
    ASSERT_EQ (v, 1);
    const double stamp = p->synth.voice (v).noteOnStamp;

    send (*p, { on (67) });
    EXPECT_EQ (voiceHolding (*p, 67), v);
    EXPECT_EQ (p->synth.voice (v).previousNote, 60);
    EXPECT_EQ (p->synth.voice (v).noteOnStamp, stamp);
    EXPECT_EQ (p->synth.previousNote, 67);

    send (*p, { off (67) });
    EXPECT_EQ (voiceHolding (*p, 60), v);
    EXPECT_EQ (p->synth.voice (v).previousNote, 67);
    EXPECT_EQ (p->synth.previousNote, 67);

    send (*p, { off (60) });
    EXPECT_FALSE (p->synth.voice (v).isActive);
    for (int i = 0; i < 10; ++i)
    {
        if (i != v)
        {
            EXPECT_FALSE (p->synth.voice (i).isAlive) << i;
        }
    }
}

TEST (NoteHandling, TheDisplayVoicePlaysTheNewestHeldNote)
{
    PlayingProcessor p;
    send (*p, { on (60) });
    EXPECT_EQ (displayVoice (*p), 0);
    send (*p, { on (64), on (67) });
    EXPECT_EQ (displayVoice (*p), 2);
    send (*p, { off (67) });
    EXPECT_EQ (displayVoice (*p), 1);
    // 60 again: its own voice restarts and shows.
    send (*p, { on (60) });
    EXPECT_EQ (displayVoice (*p), 0);
    // With no held notes the flag stays where it was.
    send (*p, { off (60), off (64) });
    EXPECT_EQ (displayVoice (*p), 0);
}

TEST (NoteHandling, WheelsControllersAndVelocityZero)
{
    PlayingProcessor p;
    struct Bend
    {
        int value;
        float stored;
    };
    for (const auto& bend : { Bend { 0x2000, 0.5f }, Bend { 0, 0.0f }, Bend { 0x3FFF, 0.5f + 0.5f * 8191.0f / 8192.0f } })
    {
        send (*p, { juce::MidiMessage::pitchWheel (3, bend.value) });
        EXPECT_FLOAT_EQ (p->parameters.pitchWheel.wheelValue, bend.stored) << bend.value;
    }
    send (*p, { juce::MidiMessage::controllerEvent (2, 1, 127) });
    EXPECT_EQ (p->parameters.modWheel.wheelValue, 1.0f);
    send (*p, { juce::MidiMessage::controllerEvent (2, 1, 0) });
    EXPECT_EQ (p->parameters.modWheel.wheelValue, 0.0f);

    // The sustain pedal holds nothing; a note-on at velocity 0 is a note-off; any channel plays.
    send (*p, { juce::MidiMessage::noteOn (16, 60, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 64, 127) });
    send (*p, { off (60) });
    EXPECT_EQ (voiceHolding (*p, 60), -1);
    send (*p, { on (62) });
    ASSERT_NE (voiceHolding (*p, 62), -1);
    send (*p, { on (62, 0) });
    EXPECT_EQ (voiceHolding (*p, 62), -1);
    EXPECT_TRUE (heldNotes (*p).empty());

    // Other messages, long ones included, change nothing.
    const juce::uint8 sysex[300] = {};
    send (*p, { juce::MidiMessage::createSysExMessage (sysex, 300), juce::MidiMessage::programChange (1, 5),
                juce::MidiMessage::aftertouchChange (1, 60, 100) });
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (p->synth.voice (i).isActive) << i;
}

TEST (NoteHandling, SilenceRestsTheModelOnceAndMarksTheGrainCache)
{
    PlayingProcessor p;
    send (*p, {}, 1);
    EXPECT_TRUE (p->synth.resting);
    EXPECT_TRUE (p->synth.grainCache.read().noGrain);

    send (*p, { on (60) }, 2048);
    EXPECT_FALSE (p->synth.resting);
    EXPECT_FALSE (p->synth.grainCache.read().noGrain);

    // The release ends within two seconds; the model rests then, and only then: a flag that only
    // a rest raises stays down through more silence.
    send (*p, { off (60) }, 88200);
    ASSERT_FALSE (p->synth.voice (0).isAlive);
    EXPECT_TRUE (p->synth.resting);
    EXPECT_TRUE (p->parameters.resting);
    EXPECT_TRUE (p->synth.grainCache.read().noGrain);
    EXPECT_EQ (p->synth.grainCache.read().gain, 0.0f);
    p->parameters.resting = false;
    send (*p, {}, 2048);
    EXPECT_FALSE (p->parameters.resting);

    p->synth.hardKillAll();
    p->synth.resting = false;
    send (*p, {}, 1);
    EXPECT_TRUE (p->synth.resting);
    EXPECT_TRUE (p->synth.grainCache.read().noGrain);
    EXPECT_EQ (p->synth.grainCache.read().gain, 0.0f);
}
} // namespace quenloft_test
