#pragma once

#include "fx/FXModelConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace quenloft_test
{
// The whole set of effect definitions on a chain model, with one effect picked out by name, driven
// the way the processor drives it.
struct EffectHarness
{
    explicit EffectHarness (const juce::String& effectName)
    {
        config.fxModel = &model;
        EXPECT_EQ (config.getFXModel(), &model);
        index = indexOf (effectName);
        // Everything below would reach past the chain; stop the test here instead.
        if (index >= model.instances.size())
            throw std::runtime_error ("no effect named " + effectName.toStdString());
    }

    // The position of an effect in the chain's instances, or the instance count when there is none.
    std::size_t indexOf (const juce::String& effectName) const
    {
        for (std::size_t i = 0; i < model.instances.size(); ++i)
            if (model.instances[i]->name == effectName)
                return i;
        return model.instances.size();
    }

    FXModelInstance& effect() { return *model.instances[index]; }
    QuenloftCore::MPF& param (int k) { return *effect().parameterCallbacks[static_cast<std::size_t> (k)].parameter; }
    void set (int k, float scaled) { effect().parameterCallbacks[static_cast<std::size_t> (k)].setter (scaled); }
    // The selected option's scaled value of a position.
    float scaled (int k, float v)
    {
        auto& p = param (k);
        return p.scalings[static_cast<std::size_t> (p.getSelectedScalingOption())]->inRange (v);
    }
    void setNormalised (int k, float v) { set (k, scaled (k, v)); }
    // The parameter's own value, as the host, the editor or a preset would set it.
    void store (int k, float v) { param (k).setValueNotifyingHost (v); }
    float defaultOf (int k) { return static_cast<juce::AudioProcessorParameter&> (param (k)).getDefaultValue(); }
    juce::String text (int k, float v)
    {
        auto& p = param (k);
        return p.textFunctions[static_cast<std::size_t> (p.getSelectedScalingOption())](v, 0);
    }

    // What the processor does: prepare the effects, forget the last values, apply every value.
    void prepare (double rate = 48000.0, int maximumBlockSize = 512, int channels = 2)
    {
        blockSize = maximumBlockSize;
        juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
        model.prepare (spec);
        config.resetLastValues();
        model.restoreParametersToCurrentValues();
    }

    // The picked effect alone on `samples` samples of a constant, in blocks no larger than the
    // prepared size.
    void process (int samples, float value = 0.0f, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, blockSize);
        while (samples > 0)
        {
            const int n = std::min (samples, blockSize);
            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), value, n);
            effect().process (block);
            samples -= n;
        }
    }

    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    FXModelConfig config;
    std::size_t index = 0;
    int blockSize = 512;
};

// One row of an effect's parameter table. The scaled default goes through the selected scaling
// option; the option name and interval are the first option's.
struct ParameterRow
{
    const char* name;
    float defaultValue;
    bool centred;
    float scaledDefault;
    const char* option = "default";
    float interval = 0.0f;
    int options = 1;
};

// Names, knob ids (ten per group, in order), group, defaults, centred display and the options.
inline void expectParameterTable (EffectHarness& h, int group, const std::vector<ParameterRow>& rows, float tolerance = 1e-5f)
{
    const auto params = h.effect().getMPFs();
    ASSERT_EQ (params.size(), rows.size());
    EXPECT_TRUE (h.effect().rangedCallbacks.empty());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& p = *params[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p.getName (100), row.name);
        EXPECT_EQ (p.knobId, 10 * group + static_cast<int> (i));
        EXPECT_EQ (p.group, group);
        EXPECT_EQ (p.get(), row.defaultValue);
        EXPECT_EQ (p.bipolarDisplay, row.centred);
        ASSERT_EQ (p.getNumScalingOptions(), row.options);
        EXPECT_EQ (p.scalingNames[0], row.option);
        EXPECT_EQ (p.scalingIntervals[0], row.interval);
        EXPECT_FALSE (p.scalingBipolar[0]);
        EXPECT_NEAR (h.scaled (static_cast<int> (i), p.get()), row.scaledDefault, tolerance);
    }
}

inline juce::AudioBuffer<float> noiseBlock (juce::Random& random, int channels, int samples, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> block (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return block;
}

inline bool allFinite (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return false;
    return true;
}
} // namespace quenloft_test
