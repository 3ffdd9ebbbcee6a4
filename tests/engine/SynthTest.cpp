#include "engine/Synth.h"
#include "engine/SampleTestSupport.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace quenloft_test
{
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
    ProcessorHarness h (44100.0, 512);
    h.voicesOnly();
    h.loadAudio (0, makeSine (2, 44100, 44100.0, 440.0), 44100);
    h.render (2048, midiOf ({ on (60), on (64), on (67) }));
    ASSERT_EQ (h->synth.heldNotes.size(), 3);
    ASSERT_FALSE (h->parameters.resting);

    h->synth.hardKillAll();
    for (int i = 0; i < h->synth.getNumVoices(); ++i)
    {
        EXPECT_FALSE (h.voice (i).isAlive) << i;
        EXPECT_FALSE (h.voice (i).isActive) << i;
        EXPECT_EQ (h.voice (i).getNumFreeGrains(), QuenloftCore::SynthVoice::numGrains) << i;
    }
    EXPECT_TRUE (h->synth.heldNotes.empty());
    EXPECT_TRUE (h->synth.resting);

    // The next slices render nothing and do not rest the model again. What still leaves the
    // processor is the DC remover's memory of the chord, for one window.
    const auto silent = h.render (1024);
    EXPECT_FALSE (h->parameters.resting);
    EXPECT_LT (silent.getMagnitude (512, 512), 1e-6f);

    // Ten notes take ten voices in order; nothing is stolen.
    h.render (512, midiOf ({ on (50), on (51), on (52), on (53), on (54), on (55), on (56), on (57), on (58), on (59) }));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (h.voice (i).note, 50 + i);
    EXPECT_EQ (h->synth.heldNotes.size(), 10);
}

// A voice retired with the fade is free once the fade is below 0.001, even when it was already
// letting its last grains play out after a release: otherwise it keeps a voice for nothing.
TEST (SynthPool, AFadedVoiceIsFreeAfterItsFadeEvenWhileItsLastGrainsPlay)
{
    ProcessorHarness h (44100.0, 512);
    h.voicesOnly();
    h.loadAudio (0, makeSine (2, 44100, 44100.0, 440.0), 44100);
    h.render (2048, midiOf ({ on (60) }));
    auto& voice = h.voice (0);
    ASSERT_TRUE (voice.isAlive);
    ASSERT_GT (voice.getNumFreeGrains(), 0);
    ASSERT_LT (voice.getNumFreeGrains(), QuenloftCore::SynthVoice::numGrains);

    voice.isEnding = true;
    voice.startFadeOut();
    h.render (256);
    EXPECT_FALSE (voice.isAlive);
    EXPECT_FALSE (voice.isActive);
}
} // namespace quenloft_test
