#include "engine/Synth.h"
#include "engine/SampleTestSupport.h"
#include "platform/RandomSource.h"
#include "support/EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using QuenloftCore::Synth;

namespace quenloft_test
{
namespace
{
void loadSine (EngineHarness& h, int slot = 0)
{
    h.loadSample (slot, makeSine (2, 44100, 44100.0, 440.0), 44100);
}

juce::MidiBuffer notesOn (std::initializer_list<int> notes, int position = 0)
{
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
    return midi;
}

int voicePlaying (EngineHarness& h, int note)
{
    for (int i = 0; i < h.synth.getNumVoices(); ++i)
        if (h.voice (i).isActive && h.voice (i).note == note)
            return i;
    return -1;
}

std::vector<int> heldNotes (const Synth& synth)
{
    std::vector<int> notes;
    for (int i = 0; i < synth.heldNotes.size(); ++i)
        notes.push_back (synth.heldNotes[i]);
    return notes;
}
} // namespace

TEST (HeldNotes, NewestFirstOldestRemovedFirstAndFullListDropsTheOldest)
{
    QuenloftCore::HeldNotes held;
    for (int note : { 60, 62, 60, 64 })
        held.pushFront (note);
    EXPECT_EQ (held.front(), 64);

    EXPECT_TRUE (held.removeOldest (60));   // the first 60 pressed
    EXPECT_FALSE (held.removeOldest (61));
    ASSERT_EQ (held.size(), 3);
    EXPECT_EQ (held[0], 64);
    EXPECT_EQ (held[1], 60);
    EXPECT_EQ (held[2], 62);

    held.clear();
    for (int i = 0; i < QuenloftCore::HeldNotes::capacity + 5; ++i)
        held.pushFront (i);
    EXPECT_EQ (held.size(), QuenloftCore::HeldNotes::capacity);
    EXPECT_EQ (held.front(), QuenloftCore::HeldNotes::capacity + 4);
    EXPECT_EQ (held[held.size() - 1], 5);
}

TEST (SynthPool, HardKillAllSilencesEverythingAndLeavesTenFreeVoices)
{
    EngineHarness h;
    loadSine (h);
    h.render (2048, notesOn ({ 60, 64, 67 }));
    ASSERT_EQ (h.synth.heldNotes.size(), 3);

    h.synth.hardKillAll();
    for (int i = 0; i < h.synth.getNumVoices(); ++i)
    {
        EXPECT_FALSE (h.voice (i).isAlive) << i;
        EXPECT_FALSE (h.voice (i).isActive) << i;
        EXPECT_EQ (h.voice (i).getNumFreeGrains(), QuenloftCore::SynthVoice::numGrains) << i;
    }
    EXPECT_TRUE (h.synth.heldNotes.empty());
    EXPECT_TRUE (h.synth.resting);

    // The next slice renders nothing and does not rest again.
    const int restsBefore = h.restCalls;
    const auto silent = h.render (512);
    EXPECT_EQ (h.restCalls, restsBefore);
    EXPECT_EQ (silent.getMagnitude (0, 512), 0.0f);

    // Ten notes take ten voices in order; nothing is stolen.
    h.render (512, notesOn ({ 50, 51, 52, 53, 54, 55, 56, 57, 58, 59 }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (h.voice (i).note, 50 + i);
    EXPECT_EQ (h.synth.heldNotes.size(), 10);
}

TEST (SynthPool, TheFirstSilentSliceRestsOnceAndMarksTheCache)
{
    EngineHarness h;
    loadSine (h);
    h.render (22050, notesOn ({ 60 }));
    EXPECT_EQ (h.restCalls, 0);
    EXPECT_FALSE (h.synth.grainCache.read().noGrain);

    // The release ends within two seconds; from then on the pool rests, once.
    h.render (88200, EngineHarness::noteOff (60));
    ASSERT_FALSE (h.voice (0).isAlive);
    EXPECT_EQ (h.restCalls, 1);
    EXPECT_TRUE (h.synth.resting);
    const auto cached = h.synth.grainCache.read();
    EXPECT_TRUE (cached.noGrain);
    EXPECT_EQ (cached.gain, 0.0f);
}

TEST (SynthNotes, TheEleventhNoteStealsTheOldestVoiceLowerIndexOnTies)
{
    {
        EngineHarness h;
        loadSine (h);
        for (int i = 0; i < 10; ++i)
            h.render (512, notesOn ({ 60 + i }));
        h.render (512, notesOn ({ 80 }));
        EXPECT_EQ (h.voice (0).note, 80);
        EXPECT_DOUBLE_EQ (h.voice (0).noteOnStamp, 10.0 * 512.0);
        const auto held = heldNotes (h.synth);
        EXPECT_EQ (std::count (held.begin(), held.end(), 60), 0);
        EXPECT_EQ (held.front(), 80);
    }
    {
        EngineHarness h;
        loadSine (h);
        h.render (512, notesOn ({ 60 }));
        h.render (512, notesOn ({ 61, 62, 63, 64, 65, 66, 67, 68, 69 }));
        h.render (512, notesOn ({ 80, 81 }));
        EXPECT_EQ (h.voice (0).note, 80);   // started first
        EXPECT_EQ (h.voice (1).note, 81);   // of the nine with equal stamps, the lowest index
        EXPECT_EQ (h.voice (2).note, 62);
    }
}

TEST (SynthNotes, TheSameNoteAgainRestartsItsVoice)
{
    EngineHarness h;
    loadSine (h);
    h.render (512, notesOn ({ 60, 62 }));
    h.render (512, notesOn ({ 60 }));
    EXPECT_EQ (h.voice (0).note, 60);
    EXPECT_DOUBLE_EQ (h.voice (0).noteOnStamp, 512.0);
    EXPECT_FALSE (h.voice (2).isAlive);
    EXPECT_EQ (h.synth.heldNotes.size(), 3);
}

// The stolen voice is rendered once more and its last min (n, 10) samples fall to 0. The nine
// other voices have only just started under a Gaussian window, and the new note's first samples
// are pre-roll, so what the slice holds is the stolen voice's sound alone, faded.
TEST (SynthNotes, AStolenVoiceFadesOutOverTheLastTenSamplesOfItsSlice)
{
    QuenloftCore::ScopedRand31Override source ([] { return 12345; });

    for (const int n : { 512, 1 })
    {
        SCOPED_TRACE (n);
        auto run = [n] (bool steal)
        {
            EngineHarness h;
            loadSine (h);
            ProcessorRig::setValue (*h.rig.set().windowShape, 1.0f);
            ProcessorRig::setValue (*h.rig.set().compressorOnOff, 0.0f);
            // Grains of note 60 peak every 2697 samples from 8427 on; the steal lands near one.
            h.render (18944, notesOn ({ 60 }));
            h.render (512, notesOn ({ 61, 62, 63, 64, 65, 66, 67, 68, 69 }));
            return h.render (n, steal ? notesOn ({ 70 }) : juce::MidiBuffer());
        };
        const auto stolen = run (true);
        const auto plain = run (false);

        ASSERT_GT (plain.getMagnitude (0, 0, n), 0.01f);
        const int m = std::min (n, 10);
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < n - m; ++i)
                ASSERT_NEAR (stolen.getSample (ch, i), plain.getSample (ch, i), 1e-6f) << i;
            for (int k = 0; k < m; ++k)
            {
                const int i = n - m + k;
                EXPECT_NEAR (stolen.getSample (ch, i), plain.getSample (ch, i) * (1.0f - (float) (k + 1) / (float) m), 1e-6f) << i;
            }
            EXPECT_NEAR (stolen.getSample (ch, n - 1), 0.0f, 1e-6f);
        }
    }
}

TEST (SynthNotes, MonoMovesToTheNextVoiceAndFadesThePrevious)
{
    EngineHarness h;
    loadSine (h);
    h.setVoiceBehavior (Synth::monoBehavior);

    for (int i = 0; i < 12; ++i)
    {
        h.render (512, notesOn ({ 60 + i }));
        const int expected = (i + 1) % 10;
        EXPECT_EQ (h.synth.monoVoiceIndex, expected) << i;
        EXPECT_EQ (h.voice (expected).note, 60 + i) << i;
        // The previous voice faded out within the slice (0.94^112 < 0.001).
        EXPECT_FALSE (h.voice ((expected + 9) % 10).isAlive) << i;
    }
}

TEST (SynthNotes, MonoReleasingTheNewestNoteRestartsTheHeldOneAtVelocity100)
{
    EngineHarness h;
    loadSine (h);
    h.setVoiceBehavior (Synth::monoBehavior);

    juce::MidiBuffer a;
    a.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 30), 0);
    h.render (512, a);
    h.render (512, notesOn ({ 64 }));
    ASSERT_EQ (h.synth.monoVoiceIndex, 2);

    h.render (512, EngineHarness::noteOff (64));
    EXPECT_EQ (h.synth.monoVoiceIndex, 3);
    EXPECT_EQ (h.voice (3).note, 60);
    EXPECT_EQ (h.voice (3).velocity, 100);
    EXPECT_TRUE (h.voice (3).isActive);
    EXPECT_EQ (h.synth.previousNote, 60);

    h.render (512, EngineHarness::noteOff (60));
    EXPECT_FALSE (h.voice (3).isActive);
    EXPECT_TRUE (h.voice (3).modifiersState.released);
}

TEST (SynthNotes, LegatoGlidesOneVoiceThereAndBack)
{
    EngineHarness h;
    loadSine (h);
    h.setVoiceBehavior (Synth::legatoBehavior);

    h.render (512, notesOn ({ 60 }));
    const int index = h.synth.monoVoiceIndex;
    h.render (512, notesOn ({ 67 }));
    EXPECT_EQ (h.synth.monoVoiceIndex, index);
    EXPECT_EQ (h.voice (index).note, 67);
    EXPECT_EQ (h.voice (index).previousNote, 60);
    EXPECT_DOUBLE_EQ (h.voice (index).noteOnStamp, 0.0);

    h.render (512, EngineHarness::noteOff (67));
    EXPECT_EQ (h.voice (index).note, 60);
    EXPECT_EQ (h.voice (index).previousNote, 67);
    EXPECT_TRUE (h.voice (index).isActive);

    h.render (512, EngineHarness::noteOff (60));
    EXPECT_FALSE (h.voice (index).isActive);
}

TEST (SynthNotes, DisplayVoicePlaysTheNewestHeldNote)
{
    EngineHarness h;
    loadSine (h);
    auto displayVoices = [&h]
    {
        std::vector<int> shown;
        for (int i = 0; i < h.synth.getNumVoices(); ++i)
            if (h.voice (i).modifiersState.isDisplayVoice)
                shown.push_back (i);
        return shown;
    };

    h.render (512, notesOn ({ 60, 64 }));
    EXPECT_EQ (displayVoices(), std::vector<int> { 1 });

    h.render (512, EngineHarness::noteOff (64));
    EXPECT_EQ (displayVoices(), std::vector<int> { 0 });

    // Released notes leave the flag where it was.
    h.render (512, EngineHarness::noteOff (60));
    EXPECT_EQ (displayVoices(), std::vector<int> { 0 });
}

TEST (SynthNotes, WheelsControllersAndVelocityZero)
{
    EngineHarness h;
    loadSine (h);
    auto event = [&h] (const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 0);
        h.render (64, midi);
    };

    struct Bend
    {
        int value;
        float stored;
    };
    for (const auto& bend : { Bend { 0x2000, 0.5f }, Bend { 0, 0.0f }, Bend { 0x3FFF, 0.5f + 0.5f * 8191.0f / 8192.0f } })
    {
        event (juce::MidiMessage::pitchWheel (1, bend.value));
        EXPECT_FLOAT_EQ (h.model().pitchWheel.wheelValue, bend.stored) << bend.value;
    }

    event (juce::MidiMessage::controllerEvent (1, 1, 127));
    EXPECT_EQ (h.model().modWheel.wheelValue, 1.0f);

    event (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    event (juce::MidiMessage::controllerEvent (1, 64, 127));
    event (juce::MidiMessage::noteOff (1, 60));
    EXPECT_FALSE (h.voice (0).isActive);   // the sustain pedal holds nothing

    event (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    ASSERT_NE (voicePlaying (h, 62), -1);
    event (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0));
    EXPECT_EQ (voicePlaying (h, 62), -1);
    EXPECT_TRUE (h.synth.heldNotes.empty());
}

TEST (SynthSlices, BlocksAreCutIntoSlicesOfAtMost512WithTheirEvents)
{
    EngineHarness h;
    loadSine (h);

    juce::AudioBuffer<float> block (2, 1000);
    h.processBlock (block, {});
    EXPECT_EQ (h.slicesRendered, 2);
    EXPECT_DOUBLE_EQ (h.synth.sampleCounter, 1000.0);

    // An event at 512 of a 600-sample block starts its note with the second slice.
    block.setSize (2, 600);
    h.processBlock (block, EngineHarness::noteOn (60, 100, 512));
    EXPECT_DOUBLE_EQ (h.voice (0).noteOnStamp, 1512.0);

    // Events at or past the block's end are never handled; an empty block renders nothing.
    h.processBlock (block, EngineHarness::noteOn (70, 100, 600));
    EXPECT_EQ (voicePlaying (h, 70), -1);
    block.setSize (2, 0);
    const int slices = h.slicesRendered;
    h.processBlock (block, EngineHarness::noteOn (71, 100, 0));
    EXPECT_EQ (h.slicesRendered, slices);
    EXPECT_EQ (voicePlaying (h, 71), -1);
}

TEST (SynthSlices, ATempoThatIsNotPositiveAndFiniteCountsAsNoTempo)
{
    EngineHarness h;
    juce::AudioBuffer<float> block (2, 64);
    for (const double bad : { 0.0, -90.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        h.setHostTempo (bad);
        h.processBlock (block, {});
        EXPECT_EQ (h.model().bpm, 120.0f) << bad;
        EXPECT_EQ (h.tempo, 120.0) << bad;
    }
    h.setHostTempo (90.0);
    h.processBlock (block, {});
    EXPECT_EQ (h.model().bpm, 90.0f);
}

TEST (VoiceBehavior, SwitchingReleasesEverythingAtTheNextSlice)
{
    EngineHarness h;
    loadSine (h);
    h.render (1024, notesOn ({ 60, 64, 67 }));
    ASSERT_EQ (h.synth.heldNotes.size(), 3);

    // The change from the editor is only recorded; the audio thread applies it.
    h.setVoiceBehavior (Synth::monoBehavior);
    EXPECT_FALSE (h.synth.mono);
    EXPECT_TRUE (h.voice (0).isActive);

    h.render (64);
    EXPECT_TRUE (h.synth.mono);
    EXPECT_FALSE (h.synth.legato);
    EXPECT_TRUE (h.synth.heldNotes.empty());
    EXPECT_EQ (h.synth.monoVoiceIndex, 0);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE (h.voice (i).isActive) << i;
        EXPECT_TRUE (h.voice (i).modifiersState.released) << i;
    }

    // The next note plays mono.
    h.render (64, notesOn ({ 72 }));
    EXPECT_EQ (h.synth.monoVoiceIndex, 1);
    EXPECT_EQ (h.voice (1).note, 72);
}

TEST (VoiceBehavior, PolyAfterLegatoKeepsTheLegatoFlagAndTheSameChoiceStillReleases)
{
    EngineHarness h;
    loadSine (h);
    h.setVoiceBehavior (Synth::legatoBehavior);
    h.render (64);
    EXPECT_TRUE (h.synth.mono);
    EXPECT_TRUE (h.synth.legato);

    h.setVoiceBehavior (Synth::polyBehavior);
    h.render (64);
    EXPECT_FALSE (h.synth.mono);
    EXPECT_TRUE (h.synth.legato);

    h.render (512, notesOn ({ 60, 64 }));
    h.setVoiceBehavior (Synth::polyBehavior);
    h.render (64);
    EXPECT_FALSE (h.voice (0).isActive);
    EXPECT_FALSE (h.voice (1).isActive);
    EXPECT_TRUE (h.synth.heldNotes.empty());
}

// The editor moves the switch while the audio thread plays notes: the pool only ever sees whole
// changes, between slices.
TEST (VoiceBehavior, ChangesFromAnotherThreadWhileRendering)
{
    EngineHarness h;
    loadSine (h);
    std::atomic<bool> done { false };
    std::thread editor ([&]
    {
        for (int i = 0; ! done.load(); ++i)
        {
            h.setVoiceBehavior (i % 3);
            std::this_thread::yield();
        }
    });

    juce::AudioBuffer<float> block (2, 128);
    for (int b = 0; b < 400; ++b)
        h.processBlock (block, b % 4 == 0 ? notesOn ({ 60 + b % 12 }) : EngineHarness::noteOff (60 + (b - 2) % 12));
    done = true;
    editor.join();

    h.setVoiceBehavior (Synth::polyBehavior);
    h.processBlock (block, {});
    EXPECT_FALSE (h.synth.mono);
    EXPECT_TRUE (h.synth.heldNotes.empty());
    for (int i = 0; i < h.synth.getNumVoices(); ++i)
        EXPECT_FALSE (h.voice (i).isActive) << i;
}
} // namespace quenloft_test
