#include "fx/dsp/PitchShifter.h"

#include <algorithm>

namespace orrin
{
void PitchVoice::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);

    window = juce::jmax (juce::jmin (window, windowCapacity), 0.01f);
    windowLength = juce::jmax (window * sampleRate, 8.0f);

    // The buffer must hold the window even when the capacity is below the 0.01 s floor; the
    // nine extra samples cover the 8-sample minimum and the interpolation's second tap.
    const float held = juce::jmax (windowCapacity, window);
    const float samples = juce::jmax (0.0f, std::ceil (held * sampleRate));
    buffer.assign (static_cast<size_t> (samples) + 9, 0.0f);

    writePosition = 0;
    headPhases = { 0.0f, 0.5f };
}

void PitchVoice::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writePosition = 0;
    headPhases = { 0.0f, 0.5f };
}

void StereoPitch2Voices::prepare (double newSampleRate)
{
    for (auto& voice : voices)
        voice.prepare (newSampleRate);

    sampleRate = newSampleRate;
    lfoPhase = 0.0f;
    lfoRate = juce::jmax (lfoRateSetting, 0.0f);

    for (size_t i = 0; i < voices.size(); ++i)
    {
        auto& voice = voices[i];
        const bool isVoice1 = i == voice1Left || i == voice1Right;
        voice.semitones = semitones[isVoice1 ? 0 : 1];
        voice.ratio = std::pow (2.0f, voice.semitones / 12.0f);
        voice.ratioMinusOne = voice.ratio - 1.0f;
    }
}

void StereoPitch2Voices::reset() noexcept
{
    for (auto& voice : voices)
        voice.reset();
    lfoPhase = 0.0f;
}
} // namespace orrin
