#pragma once

#include "fx/FXModelConfig.h"

#include <gtest/gtest.h>

#include <cstddef>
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
        for (std::size_t i = 0; i < model.instances.size(); ++i)
            if (model.instances[i]->name == effectName)
                index = i;
        EXPECT_LT (index, model.instances.size()) << effectName;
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
    // The parameter's own value, as the host or the editor would set it.
    void store (int k, float v) { param (k).setValueNotifyingHost (v); }
    juce::String text (int k, float v)
    {
        auto& p = param (k);
        return p.textFunctions[static_cast<std::size_t> (p.getSelectedScalingOption())](v, 0);
    }

    // What the processor does: prepare the effects, forget the last values, apply every value.
    void prepare (double rate = 48000.0, int blockSize = 512, int channels = 2)
    {
        juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
        model.prepare (spec);
        config.resetLastValues();
        model.restoreParametersToCurrentValues();
    }

    // The picked effect alone, on a block of a constant.
    void process (int samples, float value = 0.0f, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, samples);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), value, samples);
        effect().process (block);
    }

    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    FXModelConfig config;
    std::size_t index = 99;
};

// One row of an effect's parameter table.
struct ParameterRow
{
    const char* name;
    int knobId;
    float defaultValue;
    bool centred;
    float scaledDefault;
    const char* option = "default";
    float interval = 0.0f;
};

// Names, knob ids, group, defaults, centred display and the first option.
inline void expectParameterTable (EffectHarness& h, const std::vector<ParameterRow>& rows, int group)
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
        EXPECT_EQ (p.knobId, row.knobId);
        EXPECT_EQ (p.group, group);
        EXPECT_EQ (p.get(), row.defaultValue);
        EXPECT_EQ (p.bipolarDisplay, row.centred);
        EXPECT_EQ (p.scalingNames[0], row.option);
        EXPECT_EQ (p.scalingIntervals[0], row.interval);
        EXPECT_FALSE (p.scalingBipolar[0]);
        EXPECT_NEAR (h.scaled (static_cast<int> (i), p.get()), row.scaledDefault, 1e-5f);
    }
}
} // namespace quenloft_test
