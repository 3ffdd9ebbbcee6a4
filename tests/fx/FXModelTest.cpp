/*
 * Drives FXModel with stub effects and checks its behaviour. This covers order handling and
 * validation, listener notification, each effect's 0.1 s on/off ramp, the chain switch's 0.05 s
 * ramp to dry, preparation, playback callbacks, setter records and allocation. Each stub writes
 * ones into its block, so channel 0 of a silent input shows the weight that FXModel applied. The
 * expected ramp values come from rampAt with lengths 4410 and 2205 at 44.1 kHz.
 */
#include "fx/FXModel.h"
#include "support/AllocationCounter.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 44100.0;

// Counts updateOrdering calls, which is how the tests see each notification.
struct CountingListener : FXModelListener
{
    virtual ~CountingListener() = default;
    void updateOrdering() override { ++calls; }
    int calls = 0;
};

// A chain of stub effects. Each stub logs its index when it runs and writes 1 into every sample,
// so with a silent input the chain's output is the product of the weights it applied.
struct Chain
{
    // Names beyond the given list default to fx followed by the index. Both callbacks capture
    // this, so a Chain must stay at its address for as long as its model can call them.
    explicit Chain (int count, const std::vector<juce::String>& names = {})
    {
        for (int i = 0; i < count; ++i)
        {
            // Example: Chain (3, { "eq" }) names the effects eq, fx1 and fx2.
            const auto name = i < static_cast<int> (names.size()) ? names[static_cast<size_t> (i)] : "fx" + juce::String (i);
            model.addInstance (std::make_unique<FXModelInstance> (
                name,
                std::vector<FXModelInstance::MPFWCallback> {},
                std::vector<FXModelInstance::RangedWCallback> {},
                [this, i] (juce::AudioBuffer<float>& block)
                {
                    // ran records the run order, including repeats, so the tests can compare it
                    // with the published order.
                    ran.push_back (i);
                    for (int c = 0; c < block.getNumChannels(); ++c)
                        juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, block.getNumSamples());
                },
                [this, i] (juce::dsp::ProcessSpec&) { prepared.push_back (i); },
                nullptr,
                &fxOnOff));
        }
    }

    FXModelInstance& effect (int i) { return *model.instances[static_cast<size_t> (i)]; }

    // The spec is the 44.1 kHz rate, the block size and two channels. It is passed on to each
    // effect's prepare callback.
    void prepare (int blockSize = 512) { model.prepare ({ rate, static_cast<juce::uint32> (blockSize), 2 }); }

    // One silent stereo block through the chain; returns channel 0.
    std::vector<float> run (int samples)
    {
        juce::AudioBuffer<float> block (2, samples);
        block.clear();
        model.process (block);
        return { block.getReadPointer (0), block.getReadPointer (0) + samples };
    }

    // fxOnOff is declared before model so that it is constructed first; the model takes its
    // address, and each instance takes it as its chain switch.
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    std::vector<int> ran;
    std::vector<int> prepared;
};

// The value a linear ramp of `length` steps from `from` to `to` has after `step` steps.
float rampAt (float from, float to, int length, int step)
{
    // Example: rampAt (1, 0, 4410, 2205) gives 0.5. At or beyond length, the target is returned
    // exactly.
    return step >= length ? to : from + (to - from) * static_cast<float> (step) / static_cast<float> (length);
}
} // namespace

TEST (FXModel, AddInstanceIndexesEffectsAndEachGetsItsOwnToggle)
{
    Chain chain (3, { "eq", "compressor", "distortion" });

    EXPECT_EQ (chain.model.getOrder(), (std::vector<int> { 0, 1, 2 }));
    // Adding instances in sequence gives the identity order 0, 1, 2 and reorderMode 1.
    EXPECT_EQ (chain.model.reorderMode, 1);

    auto& compressor = chain.effect (1);
    EXPECT_EQ (compressor.name, "compressor");
    EXPECT_EQ (compressor.toggle->getParameterID(), "compressortoggleState");
    EXPECT_EQ (compressor.toggle->getName (100), "compressor toggle state");
    EXPECT_EQ (compressor.toggle->getVersionHint(), 1);
    // A new effect's toggle starts off.
    EXPECT_FALSE (compressor.toggle->get());
    EXPECT_EQ (compressor.chainSwitch, &chain.fxOnOff);
    // Only the instance named distortion is expected to run always.
    EXPECT_TRUE (chain.effect (2).alwaysRuns);
    EXPECT_FALSE (chain.effect (0).alwaysRuns);

    // The toggle goes to the processor with the parameters the effect holds.
    auto released = compressor.releaseParameters();
    ASSERT_EQ (released.size(), 1u);
    EXPECT_EQ (released[0].get(), compressor.toggle);
    EXPECT_TRUE (compressor.releaseParameters().empty());
    // The processor's parameter list would outlive the chain; here the test keeps it.
    chain.model.instances.clear();
}

TEST (FXModel, OrderChangesAndTogglesTellEveryListener)
{
    Chain chain (3);
    CountingListener first, second;
    chain.model.addListener (&first);
    chain.model.addListener (&second);

    // setOrder notifies every registered listener on each call.
    chain.model.setOrder ({ 2, 0, 1 });
    EXPECT_EQ (chain.model.getOrder(), (std::vector<int> { 2, 0, 1 }));
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);

    // The same order again still tells everyone.
    chain.model.setOrder (chain.model.getOrder());
    EXPECT_EQ (first.calls, 2);

    *chain.effect (1).toggle = true;
    EXPECT_EQ (first.calls, 3);
    EXPECT_EQ (second.calls, 3);

    chain.model.removeListener (&first);
    chain.model.setOrder ({ 0, 1, 2 });
    // After removal, the first listener stays at 3 while the second one keeps counting.
    EXPECT_EQ (first.calls, 3);
    EXPECT_EQ (second.calls, 4);
}

TEST (FXModel, ChainRunsThePublishedOrderAndSkipsEntriesThatNameNoEffect)
{
    Chain chain (3);
    for (int i = 0; i < 3; ++i)
        *chain.effect (i).toggle = true;
    chain.prepare();

    chain.model.setOrder ({ 2, 0, 1 });
    chain.run (16);
    EXPECT_EQ (chain.ran, (std::vector<int> { 2, 0, 1 }));

    // A damaged order: duplicates run twice, missing effects never, strangers are skipped.
    chain.ran.clear();
    // setOrder accepts an invalid order. Processing only skips entries that are out of range, so
    // effect 1 runs once for each time it appears.
    chain.model.setOrder ({ -1, 1, 7, 1, 15, 16 });
    chain.run (16);
    EXPECT_EQ (chain.ran, (std::vector<int> { 1, 1 }));
}

TEST (FXModel, PlaybackFunctionsRunInInstanceOrderWhateverTheChainOrder)
{
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model (&fxOnOff);
    std::vector<std::pair<int, double>> calls;
    for (int i = 0; i < 3; ++i)
        model.addInstance (std::make_unique<FXModelInstance> (
            "fx" + juce::String (i), std::vector<FXModelInstance::MPFWCallback> {},
            std::vector<FXModelInstance::RangedWCallback> {}, nullptr, nullptr,
            i == 1 ? FXModelInstance::PlaybackFunction {}
                   : [&calls, i] (const orrin::PlaybackInfo& info) { calls.emplace_back (i, info.tempo); },
            &fxOnOff));
    // Reversing the chain order does not change the playback order.
    model.setOrder ({ 2, 1, 0 });

    orrin::PlaybackInfo info;
    info.tempo = 93.5;
    model.playbackStep (info);
    // Instance 1 has an empty playback function and is skipped. The others receive the same info
    // in instance order.
    EXPECT_EQ (calls, (std::vector<std::pair<int, double>> { { 0, 93.5 }, { 2, 93.5 } }));
}

TEST (FXModel, DuplicateEntryStepsTheEffectsFadeTwice)
{
    Chain chain (1);
    *chain.effect (0).toggle = true;
    chain.prepare();
    // With the effect listed twice, each entry advances its ramp by the block length. After 100
    // samples the ramp therefore stands at step 200.
    chain.model.setOrder ({ 0, 0 });

    *chain.effect (0).toggle = false;
    chain.run (100);
    EXPECT_NEAR (chain.effect (0).ramp.getCurrentValue(), rampAt (1.0f, 0.0f, 4410, 200), 1e-5f);
}

TEST (FXModel, OnlyPermutationsOfTheEffectsAreValidOrders)
{
    Chain chain (6);
    const std::vector<std::pair<std::vector<int>, bool>> cases {
        { { 0, 1, 2, 3, 4, 5 }, true },
        { { 5, 3, 1, 0, 2, 4 }, true },
        { { 0, 1, 2, 3, 4 }, false },
        { { 0, 1, 2, 3, 4, 4 }, false },
        { { 0, 1, 2, 3, 4, 6 }, false },
        { { -1, 1, 2, 3, 4, 5 }, false },
        { { 0, 1, 2, 3, 4, 5, 0 }, false },
        { {}, false },
    };
    // A valid order holds each index from 0 to count − 1 exactly once. The failure message shows
    // the size of the failing order.
    for (const auto& [order, valid] : cases)
        EXPECT_EQ (chain.model.isValidOrder (order), valid) << juce::String (order.size());
}

TEST (FXModel, AllTogglesOffLeavesTheBlockBitIdenticalThoughTheDistortionRuns)
{
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model (&fxOnOff);
    int distortionCalls = 0, otherCalls = 0;
    for (const auto* name : { "eq", "distortion", "reverb" })
    {
        const bool isDistortion = juce::String (name) == "distortion";
        // Every toggle is left off, so only the distortion, which runs regardless, is called. It
        // multiplies by 7, and the output must still equal the input bit for bit.
        model.addInstance (std::make_unique<FXModelInstance> (
            name, std::vector<FXModelInstance::MPFWCallback> {}, std::vector<FXModelInstance::RangedWCallback> {},
            [&, isDistortion] (juce::AudioBuffer<float>& block)
            {
                ++(isDistortion ? distortionCalls : otherCalls);
                block.applyGain (7.0f);
            },
            nullptr, nullptr, &fxOnOff));
    }
    model.prepare ({ rate, 256, 2 });

    juce::Random random (7);
    for (int b = 0; b < 4; ++b)
    {
        juce::AudioBuffer<float> block (2, 256);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> input (block);

        model.process (block);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (block.getReadPointer (c), input.getReadPointer (c), 256 * sizeof (float)), 0);
    }
    EXPECT_EQ (distortionCalls, 4);
    EXPECT_EQ (otherCalls, 0);
}

TEST (FXModel, SwitchingAnEffectOffFadesItOutOverATenthOfASecondThenStopsIt)
{
    Chain chain (1);
    *chain.effect (0).toggle = true;
    chain.prepare();
    EXPECT_EQ (chain.run (8), std::vector<float> (8, 1.0f));

    *chain.effect (0).toggle = false;
    std::vector<float> out;
    for (int b = 0; b < 5; ++b)
    {
        const auto block = chain.run (1000);
        out.insert (out.end(), block.begin(), block.end());
    }
    for (const int j : { 0, 1, 2204, 4408 })
        EXPECT_NEAR (out[static_cast<size_t> (j)], rampAt (1.0f, 0.0f, 4410, j + 1), 1e-4f) << j;
    EXPECT_EQ (out[4409], 0.0f);
    EXPECT_EQ (out[4999], 0.0f);
    // The count of 6 is the first 8-sample block plus the five 1000-sample blocks. The effect
    // keeps running until its ramp reaches 0.
    EXPECT_EQ (chain.ran.size(), 6u);

    // Off and settled: no longer processed.
    chain.run (1000);
    EXPECT_EQ (chain.ran.size(), 6u);

    // Back on, and turned around half way: the ramp reverses from where it stands.
    *chain.effect (0).toggle = true;
    const auto rising = chain.run (2205);
    // After 2205 samples on the way back up, the ramp is at 0.5.
    EXPECT_NEAR (rising.back(), 0.5f, 1e-4f);
    *chain.effect (0).toggle = false;
    const auto falling = chain.run (4410);
    // Turned off at 0.5, the ramp again takes 4410 samples to reach 0, so half way it is at 0.25
    // rather than 0. The ramp length stays fixed whatever the distance.
    EXPECT_NEAR (falling[2204], 0.25f, 1e-4f);
    EXPECT_EQ (falling.back(), 0.0f);
}

TEST (FXModel, ChainSwitchOffFadesToDryOverTwentiethOfASecondWhileEffectsKeepRunning)
{
    Chain chain (1);
    *chain.effect (0).toggle = true;
    // The chain switch is off before prepare(). The check below shows that preparation still
    // starts the chain weight at 1.
    chain.fxOnOff = false;
    // Right after preparation the chain weight is 1, whatever the switch says.
    chain.prepare();

    const auto out = chain.run (3000);
    EXPECT_NEAR (out[0], rampAt (1.0f, 0.0f, 2205, 1), 1e-6f);
    EXPECT_NEAR (out[1102], rampAt (1.0f, 0.0f, 2205, 1103), 1e-4f);
    // The chain weight reaches 0 after 2205 samples, which is 0.05 s at 44.1 kHz, so out[2204] is
    // fully dry.
    EXPECT_EQ (out[2204], 0.0f);
    EXPECT_EQ (out[2999], 0.0f);
    EXPECT_FALSE (chain.model.chainOn);

    chain.run (100);
    // The effect ran in both blocks, even with the chain faded to dry.
    EXPECT_EQ (chain.ran.size(), 2u);
}

TEST (FXModel, PreparationSnapsEachEffectToItsToggle)
{
    Chain chain (2);
    *chain.effect (1).toggle = true;
    chain.prepare();

    // prepare() calls every effect's prepare callback in instance order. It then sets each ramp
    // straight to its toggle's state instead of ramping there.
    EXPECT_EQ (chain.prepared, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (chain.effect (0).ramp.getCurrentValue(), 0.0f);
    EXPECT_EQ (chain.effect (1).ramp.getCurrentValue(), 1.0f);
    EXPECT_EQ (chain.run (4), std::vector<float> (4, 1.0f));
    EXPECT_EQ (chain.ran, (std::vector<int> { 1 }));
}

TEST (FXModel, BlockWithoutChannelsStillAdvancesTheRamps)
{
    Chain chain (1);
    *chain.effect (0).toggle = true;
    chain.prepare();
    *chain.effect (0).toggle = false;
    chain.fxOnOff = false;

    // The buffer has no channels but does have 300 samples. The sample count alone drives both
    // ramps.
    juce::AudioBuffer<float> empty (0, 300);
    chain.model.process (empty);
    EXPECT_NEAR (chain.effect (0).ramp.getCurrentValue(), rampAt (1.0f, 0.0f, 4410, 300), 1e-5f);
    EXPECT_NEAR (chain.model.chainRamp.getCurrentValue(), rampAt (1.0f, 0.0f, 2205, 300), 1e-5f);
}

TEST (FXModel, ToggleChangedOnAnotherThreadReachesTheRampAndTheListenersOnTheMessageThread)
{
    Chain chain (1);
    chain.prepare();
    CountingListener listener;
    chain.model.addListener (&listener);

    std::thread controller ([&] { *chain.effect (0).toggle = true; });
    controller.join();
    // A toggle change made on another thread does not call the listeners on that thread. They are
    // reached only once the message queue is processed.
    EXPECT_EQ (listener.calls, 0);

    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_EQ (listener.calls, 1);

    const auto out = chain.run (10);
    // By the time of this run the effect ramp is rising from 0, so after 10 samples it stands at
    // step 10.
    EXPECT_NEAR (out[9], rampAt (0.0f, 1.0f, 4410, 10), 1e-6f);
}

TEST (FXModel, SetterRecordsAreListedInInstanceOrderAndVisitedInPlace)
{
    EXPECT_TRUE (FXModel (nullptr).getAllMpfWCs().empty());

    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model (&fxOnOff);
    std::vector<std::unique_ptr<QuenloftCore::MPF>> parameters;
    std::vector<std::pair<int, float>> calls;
    // Reserving space lets the setters push their records inside the counted scope without
    // allocating.
    calls.reserve (16);

    auto makeRecord = [&] (int id, float value)
    {
        auto scaling = std::make_unique<QuenloftCore::BasicScaling> (10.0f, 0.0f);
        parameters.push_back (std::make_unique<QuenloftCore::MPF> ("p" + juce::String (id), value, std::move (scaling),
                                                                   id, 1, nullptr, "default", 0.0f, false));
        // Each record pairs a parameter with a setter that logs its id and the value it receives.
        return FXModelInstance::MPFWCallback { parameters.back().get(), [&calls, id] (float s) { calls.emplace_back (id, s); } };
    };

    model.addInstance (std::make_unique<FXModelInstance> (
        "a", std::vector<FXModelInstance::MPFWCallback> { makeRecord (1, 0.1f), makeRecord (2, 0.2f) },
        std::vector<FXModelInstance::RangedWCallback> {}, nullptr, nullptr, nullptr, &fxOnOff));
    model.addInstance (std::make_unique<FXModelInstance> (
        "b", std::vector<FXModelInstance::MPFWCallback> { makeRecord (3, 0.3f) },
        std::vector<FXModelInstance::RangedWCallback> {}, nullptr, nullptr, nullptr, &fxOnOff));

    // A second option, selected: the restore uses the selected one.
    parameters[2]->addScaling (std::make_unique<QuenloftCore::BasicScaling> (-1.0f, -2.0f), nullptr, "other", 0.0f, false);
    // Record 3 now has a second scaling option, which is selected. The restore below must use that
    // option.
    parameters[2]->setSelectedScalingOption (1);

    const auto all = model.getAllMpfWCs();
    ASSERT_EQ (all.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (all[i].parameter, parameters[i].get());
    // getMPFs lists only the instance's own parameters, in the order of its records.
    EXPECT_EQ (model.instances[0]->getMPFs(), (std::vector<QuenloftCore::MPF*> { parameters[0].get(), parameters[1].get() }));

    const bool counting = quenloft_test::ScopedAllocationCounter::available();
    {
        // The copy is for callers off the audio thread: it allocates (which also shows the
        // counter counts).
        quenloft_test::ScopedAllocationCounter counter;
        // This copy must allocate, which shows that the counter counts. The inner block then
        // expects zero for in-place visiting.
        const auto copy = model.getAllMpfWCs();
        if (counting)
        {
            EXPECT_GT (counter.count(), 0);
        }
    }

    std::vector<const FXModelInstance::MPFWCallback*> visited;
    visited.reserve (8);
    {
        quenloft_test::ScopedAllocationCounter counter;
        model.forEachMpfWC ([&] (const FXModelInstance::MPFWCallback& record)
        {
            visited.push_back (&record);
            // Each setter called here adds one entry, making the first three entries of calls. The
            // restore adds the next three, in instance order.
            record.setter (0.5f);
        });
        model.restoreParametersToCurrentValues();
        if (counting)
        {
            EXPECT_EQ (counter.count(), 0);
        }
    }
    EXPECT_EQ (visited, (std::vector<const FXModelInstance::MPFWCallback*> {
                            &model.instances[0]->parameterCallbacks[0], &model.instances[0]->parameterCallbacks[1],
                            &model.instances[1]->parameterCallbacks[0] }));

    ASSERT_EQ (calls.size(), 6u);
    EXPECT_EQ (calls[3].first, 1);
    EXPECT_FLOAT_EQ (calls[3].second, 1.0f);
    EXPECT_EQ (calls[4].first, 2);
    EXPECT_FLOAT_EQ (calls[4].second, 2.0f);
    EXPECT_EQ (calls[5].first, 3);
    // The third restored value comes from the selected second scaling.
    EXPECT_FLOAT_EQ (calls[5].second, -1.7f);
}

TEST (FXModel, ChainRunAllocatesNothingWithinThePreparedBlock)
{
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "the sanitizer owns malloc";

    Chain chain (3, { "eq", "distortion", "reverb" });
    // The reservation keeps the stubs' run logging from allocating inside the counted loop.
    chain.ran.reserve (64);
    *chain.effect (0).toggle = true;
    chain.prepare (512);
    *chain.effect (2).toggle = true;
    chain.fxOnOff = false;

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    quenloft_test::ScopedAllocationCounter counter;
    for (int b = 0; b < 4; ++b)
        chain.model.process (block);
    EXPECT_EQ (counter.count(), 0);
}
