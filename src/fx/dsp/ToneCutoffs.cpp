#include "fx/dsp/ToneCutoffs.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orrin
{
namespace
{
// Built at load time: the tone setters run on the audio thread, which must never meet a first-use
// guard.
const juce::NormalisableRange<float> toneRange { 20.0f, 20000.0f, 0.0f, 0.25f };
} // namespace

std::pair<float, float> splitToneCutoffs (float position) noexcept
{
    if (position <= 0.5f)
        return { toneRange.convertFrom0to1 (2.0f * position), toneRange.convertFrom0to1 (0.0f) };
    return { toneRange.convertFrom0to1 (1.0f), toneRange.convertFrom0to1 (2.0f * position - 1.0f) };
}
} // namespace orrin
