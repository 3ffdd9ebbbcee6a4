/*
 * Stresses a modulation row against the audio thread. A background thread renders blocks of a held
 * note. In each round the message thread routes two modulators to the morph knob, sweeps the first
 * row's amount and removes both rows with their remove buttons. RebuildingOwner rebuilds the list
 * on every matrix notice, so each removal replaces the rows from inside the clicked row's own
 * action. Once the thread stops, neither the matrix nor the morph parameter may keep a routing.
 */
#include "ModulationTestSupport.h"
#include "engine/SampleTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "ui/widgets/ModulatorList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quenloft_test;

// Run under the sanitizer build: a row writes its routing's amount and its bin frees the record
// while the audio thread evaluates that routing in a held note.
TEST (ModulationRowStressTest, AmountAndBinWhileTheRoutingIsRendered)
{
    ProcessorHarness host (44100.0, 256);
    host.loadAudio (0, makeSine (2, 44100, 44100.0, 440.0), 44100);
    ThemeRig theme;
    auto& model = host->parameters;
    auto& matrix = model.modMatrix;
    const auto knob = host->host.set.morph->knobId;
    ModulatorList list (theme.source, matrix, [] (float, bool) {}, [] {});

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // The note-on goes in before the thread starts, and the thread then renders with empty MIDI,
    // so the note stays held for the whole test.
    host.render (256, midiOf ({ on (60) }), 256);
    std::thread audio ([&]
                       {
                           while (! stop.load())
                           {
                               host.render (256, {}, 256);
                               blocks.fetch_add (1);
                           }
                       });

    for (int round = 0; round < 40; ++round)
    {
        model.addModification (1, knob);
        model.addModification (2, knob);
        RebuildingOwner owner (matrix, knob, list);
        ASSERT_EQ (list.rows.size(), 2u);

        auto& row = *list.rows.front();
        for (int step = 0; step <= 20; ++step)
            row.amountKnob.setValue (step / 20.0, juce::sendNotificationSync);

        // Waiting for one block that begins after the sweep makes the audio thread evaluate the
        // routing with the swept amount before the row's bin frees it.
        const auto target = blocks.load() + 1;
        while (blocks.load() < target)
            std::this_thread::yield();

        list.rows.front()->removeButton.triggerClick();
        ASSERT_TRUE (drainMessages());
        ASSERT_EQ (list.rows.size(), 1u);
        list.rows.front()->removeButton.triggerClick();
        ASSERT_TRUE (drainMessages());
        ASSERT_TRUE (list.rows.empty());
    }

    // The thread is joined before the final checks, so no block renders while they read the
    // matrix.
    stop = true;
    audio.join();
    EXPECT_TRUE (matrix.getModListForKnob (knob).empty());
    EXPECT_TRUE (host->host.set.morph->getModulations().empty());
}
