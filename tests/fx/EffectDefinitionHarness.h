/*
 * Builds the whole effect chain model with its config, picks one effect by name, and drives that
 * effect's parameters and processing the way the processor does. The constructor links the config
 * to the model and finds the instance. Every accessor then reaches parameterCallbacks by index, so
 * k must be a valid callback index. prepare must run before process: it prepares only the picked
 * effect, then clears the config's last values and applies every parameter again.
 * expectParameterTable checks an effect against rows that assume one scaling option named
 * "default". noiseBlock and allFinite make and check test audio.
 */
#pragma once

#include "fx/FXModelConfig.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>

namespace effect_definition_test
{
// The whole chain as the processor builds it, with one effect picked by name for the test.
struct Effect
{
    // Throws when no instance has the name, because every accessor dereferences instance.
    explicit Effect (const juce::String& nameToFind)
    {
        config.fxModel = &model;
        EXPECT_EQ (config.getFXModel(), &model);
        // If two instances share a name, the last match wins.
        for (auto& candidate : model.instances)
            if (candidate->name == nameToFind)
                instance = candidate.get();
        if (instance == nullptr)
            throw std::runtime_error ("no effect named " + nameToFind.toStdString());
    }

    FXModelInstance& effect() { return *instance; }
    // k is an index into the effect's parameter callbacks and must be below their count.
    QuenloftCore::MPF& param (int k) { return *effect().parameterCallbacks[static_cast<size_t> (k)].parameter; }
    void set (int k, float scaled) { effect().parameterCallbacks[static_cast<size_t> (k)].setter (scaled); }
    // Always maps through the first scaling option.
    float scaled (int k, float v) { return param (k).scalings[0]->inRange (v); }
    void setNormalised (int k, float v) { set (k, scaled (k, v)); }
    // The parameter's own value, as the host or a preset would set it.
    void store (int k, float v) { param (k).setValueNotifyingHost (v); }
    float defaultOf (int k) { return static_cast<juce::AudioProcessorParameter&> (param (k)).getDefaultValue(); }
    // Formats with the first option's text function, passing 0 as its second argument.
    juce::String text (int k, float v) { return param (k).textFunctions[0](v, 0); }

    // What the processor does: prepare the effect, forget the last values, apply every value.
    void prepare (double rate = 48000.0, int blockSize = 512, int channels = 2)
    {
        juce::dsp::ProcessSpec spec { rate, static_cast<juce::uint32> (blockSize), static_cast<juce::uint32> (channels) };
        // Only the picked effect is prepared, not the rest of the chain.
        effect().prepare (spec);
        config.resetLastValues();
        // Values are applied after the effect's prepare, so they land on the freshly prepared
        // state instead of being reset by it.
        model.restoreParametersToCurrentValues();
    }

    // Runs `samples` samples of a constant through the effect, in blocks of at most 512.
    void process (int samples, float value = 0.0f, int channels = 2)
    {
        // Sized for the 512-sample maximum. setSize keeps this memory as blocks shrink, because
        // its last argument avoids reallocating. For example, 1300 samples run as 512, 512 and
        // 276.
        juce::AudioBuffer<float> block (channels, 512);
        while (samples > 0)
        {
            const int n = std::min (samples, 512);
            block.setSize (channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), value, n);
            effect().process (block);
            samples -= n;
        }
    }

    // Declared before model, which is built with its address.
    juce::AudioParameterBool fxOnOff { juce::ParameterID ("fxOnOff", 1), "FX", true };
    FXModel model { &fxOnOff };
    FXModelConfig config;
    // Null until the constructor finds the named effect.
    FXModelInstance* instance = nullptr;
};

// One row of an effect's parameter table.
struct ParameterRow
{
    const char* name;
    float defaultValue;
    // Compared with the parameter's bipolarDisplay.
    bool centred;
    // The default's value through the first scaling option, compared within the tolerance.
    float scaledDefault;
};

template <std::size_t N>
void expectParameterTable (Effect& fx, int group, const ParameterRow (&rows)[N], float tolerance = 1e-6f)
{
    // These definitions use no ranged callbacks.
    EXPECT_TRUE (fx.effect().rangedCallbacks.empty());
    const auto params = fx.effect().getMPFs();
    ASSERT_EQ (params.size(), N);
    for (std::size_t i = 0; i < N; ++i)
    {
        const auto& row = rows[i];
        const auto& p = *params[i];
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p.getName (100), row.name);
        // For example, group 1008 at index 3 must have knob id 10083.
        EXPECT_EQ (p.knobId, 10 * group + static_cast<int> (i));
        EXPECT_EQ (p.group, group);
        // The normalised default is compared exactly, not within the tolerance.
        EXPECT_EQ (p.get(), row.defaultValue);
        EXPECT_EQ (p.bipolarDisplay, row.centred);
        ASSERT_EQ (p.getNumScalingOptions(), 1);
        EXPECT_EQ (p.scalingNames[0], "default");
        EXPECT_EQ (p.scalingIntervals[0], 0.0f);
        EXPECT_FALSE (p.scalingBipolar[0]);
        EXPECT_NEAR (p.scalings[0]->inRange (p.get()), row.scaledDefault, tolerance);
    }
}

// Uniform noise in [-amplitude, amplitude), since nextFloat is in [0, 1).
inline juce::AudioBuffer<float> noiseBlock (juce::Random& random, int channels, int samples, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> block (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return block;
}

// Returns false at the first NaN or infinity in any channel.
inline bool allFinite (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return false;
    return true;
}
} // namespace effect_definition_test
