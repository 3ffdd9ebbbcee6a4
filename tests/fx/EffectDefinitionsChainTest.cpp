/*
 * Drives every defined effect together through one chain model. It checks the order and unique
 * ids, the state after preparation, types restored after a second preparation, a bypassed
 * distortion, finite output for every type, and no allocation in setters, playback steps,
 * processing or a same-spec preparation. Chain extends EffectHarness with eq picked, so its
 * prepare covers the whole model, and tests call model.process to run the effects in order. Chain
 * adds lookups by effect name and by parameter display name, a switch for all toggles, and seeded
 * noise so runs repeat.
 */
#include "fx/EffectHarness.h"
#include "processor/LockCounter.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
using quenloft_test::EffectHarness;

// Every effect defined so far, driven through the chain.
struct Chain : EffectHarness
{
    // Eq is only the harness's picked effect; tests reach the others through named and parameter.
    Chain() : EffectHarness ("eq") {}

    // An unknown name records a failure and returns the first instance, so the test can carry on.
    FXModelInstance& named (const juce::String& name)
    {
        const auto i = indexOf (name);
        if (i < model.instances.size())
            return *model.instances[i];
        ADD_FAILURE() << name;
        return *model.instances[0];
    }

    // Sets a parameter of any effect by its display name.
    QuenloftCore::MPF& parameter (const juce::String& name)
    {
        // Matches the display name at up to 100 characters; the first match wins. With no match it
        // records a failure and returns the first parameter.
        for (const auto& p : model.getAllMpfWCs())
            if (p.parameter->getName (100) == name)
                return *p.parameter;
        ADD_FAILURE() << name;
        return *model.getAllMpfWCs()[0].parameter;
    }

    // Flips every effect's own toggle; the chain-wide fxOnOff is left as it is.
    void allOn (bool on)
    {
        for (auto& instance : model.instances)
            instance->toggle->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    void noise (juce::AudioBuffer<float>& block, float level = 0.5f)
    {
        for (int c = 0; c < block.getNumChannels(); ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, level * (2.0f * random.nextFloat() - 1.0f));
    }

    // The fixed seed makes each chain's noise the same from run to run.
    juce::Random random { 11 };
};

// A switch at rest has no queued type (-1), is not switching, and has a full fade that is not
// moving.
void expectAtRest (const TypeSwitch& s, const char* which)
{
    EXPECT_EQ (s.request.load(), -1) << which;
    EXPECT_FALSE (s.switching) << which;
    EXPECT_EQ (s.fade.getCurrentValue(), 1.0f) << which;
    EXPECT_FALSE (s.fade.isSmoothing()) << which;
}
} // namespace

TEST (EffectDefinitions, ChainOrderNamesAndDistinctKnobs)
{
    Chain chain;
    // The first four instances must be in this order, and the initial order is the identity.
    const char* names[] { "eq", "compressor", "distortion", "delay" };
    ASSERT_GE (chain.model.instances.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (chain.model.instances[static_cast<size_t> (i)]->name, names[i]);
        EXPECT_EQ (chain.model.getOrder()[static_cast<size_t> (i)], i);
    }

    // Knob ids key the modulation routings and parameter ids the host: no two may share one.
    std::set<int> knobs;
    std::set<juce::String> ids;
    const auto all = chain.model.getAllMpfWCs();
    for (const auto& record : all)
    {
        EXPECT_TRUE (knobs.insert (record.parameter->knobId).second) << record.parameter->knobId;
        EXPECT_TRUE (ids.insert (record.parameter->getParameterID()).second) << record.parameter->getParameterID();
        // Because the knob id is ten times the group plus an index below ten, dividing by ten
        // gives the group back.
        EXPECT_EQ (record.parameter->knobId / 10, record.parameter->group) << record.parameter->getName (100);
    }
}

TEST (EffectDefinitions, PrepareResetAndRestoreLeaveEveryEffectInItsDefaultState)
{
    Chain chain;
    chain.prepare();
    auto& config = chain.config;

    // Prepare sets these flags; processing clears them, as the bypass test shows.
    EXPECT_TRUE (config.compressorJustPrepared);
    EXPECT_TRUE (config.distortionJustPrepared);
    EXPECT_TRUE (config.delayJustPrepared);
    expectAtRest (config.compressorSwitch, "compressor");
    expectAtRest (config.distortionSwitch, "distortion");
    expectAtRest (config.delayTypeSwitch, "delay type");
    expectAtRest (config.delayModeSwitch, "delay mode");

    EXPECT_EQ (config.compressorType, 0);
    EXPECT_EQ (config.lastCompressorType, 0);
    EXPECT_EQ (config.compressor.thresholdRamp.getCurrentValue(), 0.0f);
    EXPECT_EQ (config.compressor.makeupRamp.getCurrentValue(), 1.0f);
    EXPECT_EQ (config.distortion.type, 0);
    EXPECT_EQ (config.lastDistortionType, 0);
    EXPECT_EQ (config.distortion.drive, 12.0f);
    EXPECT_EQ (config.delay.core.type, orrin::Delay::forward);
    EXPECT_EQ (config.delay.core.mode, orrin::Delay::normal);
    EXPECT_FALSE (config.delay.core.switchPending);
    EXPECT_EQ (config.delay.requestedType, 0);
    EXPECT_EQ (config.delay.requestedMode, 0);
    EXPECT_EQ (config.lastDelayType, 0);
    EXPECT_EQ (config.lastDelayMode, 0);
    EXPECT_FALSE (config.delay.synced);
}

TEST (EffectDefinitions, TypesComeBackAtOnceAfterEveryPreparation)
{
    Chain chain;
    // These values are stored before the first preparation: compressor type 1, distortion 0.8
    // (shaper 4), delay reversed and glitched.
    chain.parameter ("compressor type").setValueNotifyingHost (1.0f);
    chain.parameter ("distortion type").setValueNotifyingHost (0.8f);
    chain.parameter ("delay type").setValueNotifyingHost (1.0f);
    chain.parameter ("delay mode").setValueNotifyingHost (1.0f);
    chain.prepare();
    chain.allOn (true);

    juce::AudioBuffer<float> block (2, 512);
    // Twenty blocks of noise run the DSP with these types before the second preparation.
    for (int b = 0; b < 20; ++b)
    {
        chain.noise (block);
        chain.model.process (block);
    }

    // Preparing resets the distortion's shaper and the delay's type and mode inside the DSP; the
    // same parameter values must still be applied again, without a fade.
    chain.prepare (44100.0, 256);
    auto& config = chain.config;
    EXPECT_EQ (config.compressorType, 1);
    EXPECT_EQ (config.distortion.type, 4);
    EXPECT_EQ (config.delay.core.type, orrin::Delay::reversed);
    EXPECT_EQ (config.delay.core.mode, orrin::Delay::glitched);
    // The types come back directly, with no switch queued or fading.
    expectAtRest (config.compressorSwitch, "compressor");
    expectAtRest (config.distortionSwitch, "distortion");
    expectAtRest (config.delayTypeSwitch, "delay type");
    expectAtRest (config.delayModeSwitch, "delay mode");
}

TEST (EffectDefinitions, TheDistortionRunsWhileSwitchedOffButIsNotHeard)
{
    Chain chain;
    chain.parameter ("distortion drive").setValueNotifyingHost (1.0f);
    chain.prepare();
    // Every effect toggle is off; the chain-wide switch stays on.
    chain.allOn (false);

    juce::AudioBuffer<float> block (2, 512);
    chain.noise (block);
    const juce::AudioBuffer<float> input (block);
    chain.model.process (block);

    // Only the distortion's flag is cleared, so it was processed while the compressor and delay
    // were skipped. Even so, its output matches the input exactly.
    EXPECT_FALSE (chain.config.distortionJustPrepared) << "processed";
    EXPECT_TRUE (chain.config.compressorJustPrepared) << "skipped";
    EXPECT_TRUE (chain.config.delayJustPrepared) << "skipped";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (block.getSample (c, i), input.getSample (c, i)) << c << " " << i;
}

TEST (EffectDefinitions, EveryTypeRunsThroughTheChainWithFiniteOutput)
{
    struct Setting
    {
        float compressorType, distortionType, delayType, delayMode, syncOn;
        int channels;
    };
    // Each setting holds normalised values. The last two run in mono. Delay mode 0.5 and
    // distortion types 0.2, 0.6 and 0.8 cover the middle options.
    for (const auto& s : { Setting { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2 }, Setting { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2 },
                           Setting { 1.0f, 0.8f, 1.0f, 0.5f, 0.0f, 2 }, Setting { 0.0f, 0.6f, 0.0f, 0.5f, 1.0f, 2 },
                           Setting { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1 }, Setting { 0.0f, 0.2f, 0.0f, 0.5f, 0.0f, 1 } })
    {
        SCOPED_TRACE (juce::String (s.compressorType) + " " + juce::String (s.distortionType) + " "
                      + juce::String (s.delayType) + " " + juce::String (s.delayMode) + " " + juce::String (s.channels));
        Chain chain;
        chain.parameter ("compressor type").setValueNotifyingHost (s.compressorType);
        chain.parameter ("distortion type").setValueNotifyingHost (s.distortionType);
        chain.parameter ("delay type").setValueNotifyingHost (s.delayType);
        chain.parameter ("delay mode").setValueNotifyingHost (s.delayMode);
        chain.parameter ("delay sync on/off").setValueNotifyingHost (s.syncOn);
        // A short free rate, high feedback, full drive and full threshold push the chain toward
        // its loudest and least stable.
        chain.parameter ("delay rate free").setValueNotifyingHost (0.05f);
        chain.parameter ("delay rate sync").setValueNotifyingHost (0.25f);
        chain.parameter ("delay feedback").setValueNotifyingHost (0.9f);
        chain.parameter ("distortion drive").setValueNotifyingHost (1.0f);
        chain.parameter ("compressor threshold").setValueNotifyingHost (1.0f);
        chain.prepare (48000.0, 512, s.channels);
        chain.allOn (true);

        // Half a second of loud noise, then half a second of silence for the tails.
        juce::AudioBuffer<float> block (s.channels, 512);
        double energy = 0.0;
        // 94 blocks of 512 samples at 48 kHz is about one second: 47 blocks of noise at level 2,
        // then 47 of silence.
        for (int b = 0; b < 94; ++b)
        {
            chain.noise (block, b < 47 ? 2.0f : 0.0f);
            // Every value is applied again on every block, as a host automating each parameter
            // would do.
            chain.model.restoreParametersToCurrentValues();
            chain.model.process (block);
            for (int c = 0; c < s.channels; ++c)
                for (int i = 0; i < 512; ++i)
                {
                    const float x = block.getSample (c, i);
                    ASSERT_TRUE (std::isfinite (x)) << b << " " << c << " " << i;
                    energy += static_cast<double> (x) * x;
                }
        }
        // The output must carry real signal, not just stay finite by going silent.
        EXPECT_GT (energy, 1.0);
    }
}

TEST (EffectDefinitions, ProcessSettersAndPlaybackAllocateNothing)
{
    // Without allocation counting, the test cannot check anything.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted under this build";

    Chain chain;
    chain.parameter ("delay sync on/off").setValueNotifyingHost (1.0f);
    chain.prepare (48000.0, 256);
    chain.allOn (true);

    juce::AudioBuffer<float> block (2, 256);
    chain.noise (block);
    // One block runs before counting starts, so first-run work falls outside the count.
    chain.model.process (block);

    const auto records = chain.model.getAllMpfWCs();
    orrin::PlaybackInfo info;
    quenloft_test::ScopedAllocationCounter counter;
    for (int b = 0; b < 200; ++b)
    {
        // Every setter with a moving value (so every type switch is requested again and again),
        // a tempo change, and a block through all effects.
        const float v = static_cast<float> (b % 7) / 6.0f;
        for (const auto& record : records)
            record.setter (record.parameter->scalings[0]->inRange (v));
        // The tempo moves between 90 and 94, so a synced delay keeps recomputing its time.
        info.tempo = 90.0 + b % 5;
        chain.model.playbackStep (info);
        chain.noise (block);
        chain.model.process (block);
    }
    EXPECT_EQ (counter.count(), 0);
}

// A panic or a preset load prepares the chain again on the audio thread with the set-up it already
// has. That preparation must keep every buffer, also those that blocks longer than the prepared
// maximum made grow, and still leave the chain as a preparation on new memory does. The second
// chain passes through a larger set-up first, so its lines are allocated anew. The rate is low so
// that the history wraps every line (the delay's is 10 s long): what a line still held would be
// heard after the preparation.
TEST (EffectDefinitions, PreparingAgainForTheSameSpecAllocatesNothingAndResetsLikeNewMemory)
{
    struct Setting
    {
        const char* label;
        std::vector<std::pair<const char*, float>> values;
        int channels;
    };
    const Setting settings[] {
        { "bands, COMP, soft clip, forward delay, chorus, reverb",
          { { "eq type", 0.0f }, { "compressor type", 0.0f }, { "distortion type", 0.0f }, { "delay type", 0.0f },
            { "delay mode", 0.0f }, { "chorus type", 0.0f }, { "reverb type", 0.0f } }, 2 },
        { "one stage, OTT, transformer, reversed ping-pong delay, phaser, shimmer",
          { { "eq type", 0.5f }, { "eq filter type", 0.34f }, { "compressor type", 1.0f }, { "distortion type", 0.8f },
            { "delay type", 1.0f }, { "delay mode", 0.5f }, { "chorus type", 0.5f }, { "reverb type", 1.0f } }, 2 },
        { "two stages, COMP, fuzz, glitched synced delay, flanger, reverb",
          { { "eq type", 1.0f }, { "eq filter type", 1.0f }, { "compressor type", 0.0f }, { "distortion type", 1.0f },
            { "delay type", 0.0f }, { "delay mode", 1.0f }, { "delay sync on/off", 1.0f }, { "chorus type", 1.0f },
            { "reverb type", 0.0f } }, 2 },
        { "mono: one stage, OTT, hard clip, reversed delay, phaser, shimmer",
          { { "eq type", 0.5f }, { "compressor type", 1.0f }, { "distortion type", 0.2f }, { "delay type", 1.0f },
            { "delay mode", 0.0f }, { "chorus type", 0.5f }, { "reverb type", 1.0f } }, 1 },
    };

    constexpr double rate = 8000.0;
    // Each chain's prepared maximum block size.
    constexpr int preparedBlock = 256;
    // A prepared-size block, a block twice as long that makes the buffers grow, and a shorter
    // block of 100.
    const int blockLengths[] { preparedBlock, 2 * preparedBlock, 100 };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.label);
        const int channels = setting.channels;
        // Reused is only ever prepared at this set-up. Renewed passes through a larger one before
        // it is compared.
        Chain reused, renewed;
        for (auto* chain : { &reused, &renewed })
        {
            for (const auto& [name, value] : setting.values)
                chain->parameter (name).setValueNotifyingHost (value);
            for (const auto& [name, value] : { std::pair { "delay feedback", 0.9f }, { "delay rate free", 0.05f },
                                               { "distortion drive", 1.0f }, { "compressor threshold", 1.0f },
                                               { "chorus feedback", 0.8f }, { "reverb mix", 1.0f } })
                chain->parameter (name).setValueNotifyingHost (value);
            chain->prepare (rate, preparedBlock, channels);
            chain->allOn (true);
        }

        // The seed follows the setting; stereo with seven values gives 2 * 7 + 7 = 21.
        juce::Random random (setting.channels * 7 + static_cast<int> (setting.values.size()));
        long allocations = 0;
        // The same noise through both chains; counts what the first chain allocates.
        const auto runBoth = [&] (int length)
        {
            juce::AudioBuffer<float> a (channels, length);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    a.setSample (c, i, 2.0f * random.nextFloat() - 1.0f);
            juce::AudioBuffer<float> b (a);
            {
                quenloft_test::ScopedAllocationCounter counter;
                reused.model.process (a);
                allocations += counter.count();
            }
            renewed.model.process (b);
            return std::pair { std::move (a), std::move (b) };
        };

        // Full lines and ringing filters, some blocks longer than prepared, and a type switch, an
        // effect's fade and the chain's fade all under way when the preparation comes.
        const int historyBlocks = 300;
        // With lengths cycling 256, 512 and 100, 300 blocks hold 86,800 samples. That is beyond
        // the 80,000 samples of a 10 s line at 8 kHz, so the history wraps.
        for (int b = 0; b < historyBlocks; ++b)
        {
            // At block 294 the types flip, the compressor and the whole chain switch off, and at
            // 297 both switch back on. The last three blocks then leave the switches and fades
            // under way.
            if (b == historyBlocks - 6)
                for (auto* chain : { &reused, &renewed })
                {
                    for (const auto* name : { "eq type", "compressor type", "delay type", "chorus type", "reverb type" })
                    {
                        auto& type = chain->parameter (name);
                        // Flips each type between its two ends, whichever it is at now.
                        type.setValueNotifyingHost (type.get() < 0.5f ? 1.0f : 0.0f);
                    }
                    chain->model.restoreParametersToCurrentValues();
                    chain->named ("compressor").toggle->setValueNotifyingHost (0.0f);
                    chain->fxOnOff.setValueNotifyingHost (0.0f);
                }
            if (b == historyBlocks - 3)
                for (auto* chain : { &reused, &renewed })
                {
                    chain->named ("compressor").toggle->setValueNotifyingHost (1.0f);
                    chain->fxOnOff.setValueNotifyingHost (1.0f);
                }
            runBoth (blockLengths[b % 3]);
        }

        // Twice the rate and four times the block force new lines before renewed goes back to the
        // shared set-up.
        renewed.prepare (2.0 * rate, 4 * preparedBlock, channels);
        // The glitch draws carry on from one preparation to the next; line them up.
        renewed.config.delay.core.randomState = reused.config.delay.core.randomState;
        renewed.prepare (rate, preparedBlock, channels);
        {
            // Only the reused chain's preparation is counted, for allocations and for locks.
            quenloft_test::ScopedAllocationCounter preparation;
            quenloft_test::ScopedLockCounter locks;
            reused.prepare (rate, preparedBlock, channels);
            if (quenloft_test::ScopedAllocationCounter::available())
            {
                EXPECT_EQ (preparation.count(), 0);
            }
            if (quenloft_test::ScopedLockCounter::available())
            {
                EXPECT_EQ (locks.count(), 0);
            }
        }

        // The count from the history blocks is dropped; from here on, only blocks after the
        // preparation count.
        allocations = 0;
        for (int b = 0; b < 12; ++b)
        {
            // The outputs must match sample for sample, so the reused chain's kept memory holds
            // nothing from its history.
            const auto [a, r] = runBoth (blockLengths[b % 3]);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    ASSERT_EQ (a.getSample (c, i), r.getSample (c, i)) << "block " << b << " channel " << c << " sample " << i;
        }
        if (quenloft_test::ScopedAllocationCounter::available())
        {
            EXPECT_EQ (allocations, 0) << "the grown buffers were kept";
            quenloft_test::ScopedAllocationCounter shorterBlock;
            // Preparing for a smaller maximum block must not allocate either.
            reused.prepare (rate, preparedBlock / 2, channels);
            EXPECT_EQ (shorterBlock.count(), 0);
        }
    }
}

// The initial chain: six effects in a fixed order, each with its own toggle and knob-id group.
TEST (EffectChain, SixEffectsInTheirInitialOrderWithDistinctKnobIds)
{
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    FXModelConfig config;
    config.fxModel = &model;
    // The config is linked to the model as the harness does; the returned pointer is not used.
    config.getFXModel();

    const std::vector<juce::String> names { "eq", "compressor", "distortion", "delay", "chorus", "reverb" };
    ASSERT_EQ (model.instances.size(), names.size());
    std::set<int> knobIds;
    std::set<juce::String> ids;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (model.instances[i]->name, names[i]);
        EXPECT_EQ (model.getOrder()[i], static_cast<int> (i));
        EXPECT_TRUE (ids.insert (model.instances[i]->toggle->getParameterID()).second);
        for (auto* p : model.instances[i]->getMPFs())
        {
            EXPECT_TRUE (knobIds.insert (p->knobId).second) << p->getName (100);
            EXPECT_TRUE (ids.insert (p->getParameterID()).second) << p->getName (100);
        }
    }
    // The six effects have 46 parameters in all. The toggles' ids go only into the parameter-id
    // set.
    EXPECT_EQ (knobIds.size(), 46u);
}
