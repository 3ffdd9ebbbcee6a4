#include "fx/EffectHarness.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace
{
using quenloft_test::EffectHarness;

// Every effect defined so far, driven through the chain.
struct Chain : EffectHarness
{
    Chain() : EffectHarness ("eq") {}

    FXModelInstance& named (const juce::String& name)
    {
        for (auto& instance : model.instances)
            if (instance->name == name)
                return *instance;
        ADD_FAILURE() << name;
        return *model.instances[0];
    }

    // Sets a parameter of any effect by its display name.
    QuenloftCore::MPF& parameter (const juce::String& name)
    {
        for (const auto& p : model.getAllMpfWCs())
            if (p.parameter->getName (100) == name)
                return *p.parameter;
        ADD_FAILURE() << name;
        return *model.getAllMpfWCs()[0].parameter;
    }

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

    juce::Random random { 11 };
};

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
        EXPECT_EQ (record.parameter->knobId / 10, record.parameter->group) << record.parameter->getName (100);
    }
}

TEST (EffectDefinitions, PrepareResetAndRestoreLeaveEveryEffectInItsDefaultState)
{
    Chain chain;
    chain.prepare();
    auto& config = chain.config;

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
    chain.parameter ("compressor type").setValueNotifyingHost (1.0f);
    chain.parameter ("distortion type").setValueNotifyingHost (0.8f);
    chain.parameter ("delay type").setValueNotifyingHost (1.0f);
    chain.parameter ("delay mode").setValueNotifyingHost (1.0f);
    chain.prepare();
    chain.allOn (true);

    juce::AudioBuffer<float> block (2, 512);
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
    chain.allOn (false);

    juce::AudioBuffer<float> block (2, 512);
    chain.noise (block);
    const juce::AudioBuffer<float> input (block);
    chain.model.process (block);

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
        for (int b = 0; b < 94; ++b)
        {
            chain.noise (block, b < 47 ? 2.0f : 0.0f);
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
        EXPECT_GT (energy, 1.0);
    }
}

TEST (EffectDefinitions, ProcessSettersAndPlaybackAllocateNothing)
{
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocations are not counted under this build";

    Chain chain;
    chain.parameter ("delay sync on/off").setValueNotifyingHost (1.0f);
    chain.prepare (48000.0, 256);
    chain.allOn (true);

    juce::AudioBuffer<float> block (2, 256);
    chain.noise (block);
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
        info.tempo = 90.0 + b % 5;
        chain.model.playbackStep (info);
        chain.noise (block);
        chain.model.process (block);
    }
    EXPECT_EQ (counter.count(), 0);
}

// The initial chain: six effects in a fixed order, each with its own toggle and knob-id group.
TEST (EffectChain, SixEffectsInTheirInitialOrderWithDistinctKnobIds)
{
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    FXModelConfig config;
    config.fxModel = &model;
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
    EXPECT_EQ (knobIds.size(), 46u);
}
