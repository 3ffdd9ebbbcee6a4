#pragma once

#include "fx/dsp/Chorus.h"
#include "fx/dsp/Flanger.h"
#include "fx/dsp/Phaser.h"
#include "platform/Approx.h"

#include <algorithm>

namespace modulation_fx_test
{
// The five continuous "chorus" parameters in their scaled units.
struct Settings
{
    float mix = 0.5f;
    float frequency = 0.1754f;   // Hz
    float depth = 0.5f;
    float feedback = 0.2f;
    float spread = 0.2f;
};

// What the effect's setters hand to each object, kept here so that the DSP classes can be driven
// the way the effect drives them.
inline void apply (orrin::TChorus& fx, const Settings& s)
{
    const float m = std::clamp (s.mix, 0.0f, 1.0f);
    fx.core.mix = m;
    fx.spread.amount = m;
    fx.core.lfoIncrement = static_cast<double> (s.frequency) / fx.core.sampleRate;
    fx.core.rate = s.frequency;
    QuenloftCore::setTargetIfChanged (fx.core.depthRamp, s.depth);
    QuenloftCore::setTargetIfChanged (fx.core.feedbackRamp, s.feedback);
    fx.width = s.spread;
}

inline void apply (orrin::TPhaser& fx, const Settings& s)
{
    const float m = std::clamp (s.mix, 0.0f, 1.0f);
    QuenloftCore::setTargetIfChanged (fx.core.wetRamp, 0.5f * s.mix);
    fx.spread.amount = m;
    fx.rate = s.frequency;
    fx.core.running = s.frequency > 0.0f;
    if (fx.core.running)
    {
        fx.core.lfoIncrement = static_cast<double> (s.frequency) / (0.25 * fx.core.sampleRate);
        fx.core.rate = s.frequency;
    }
    QuenloftCore::setTargetIfChanged (fx.core.depthRamp, 0.5f * s.depth);
    QuenloftCore::setTargetIfChanged (fx.core.feedbackRamp, s.feedback);
    fx.width = s.spread;
}

inline void apply (orrin::TFlanger& fx, const Settings& s)
{
    const float m = std::clamp (s.mix, 0.0f, 1.0f);
    fx.core.mix = m;
    fx.spread.amount = m;
    fx.rate = s.frequency;
    fx.core.running = s.frequency > 0.0f;
    if (fx.core.running)
    {
        fx.core.lfoIncrement = static_cast<double> (s.frequency) / fx.core.sampleRate;
        fx.core.rate = s.frequency;
    }
    QuenloftCore::setTargetIfChanged (fx.core.depthRamp, s.depth);
    QuenloftCore::setTargetIfChanged (fx.core.feedbackRamp, s.feedback);
    fx.width = s.spread;
}

// Prepared the way the chain does it: prepare, then every setter with the current values.
template <typename Effect>
void prepareWith (Effect& fx, double sampleRate, int channels, const Settings& s, int maxBlock = 512)
{
    juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (maxBlock), static_cast<juce::uint32> (channels) };
    fx.prepare (spec);
    apply (fx, s);
}
} // namespace modulation_fx_test
