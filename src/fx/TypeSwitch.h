#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// The faded switch of one effect setting: a setter requests a type, the process function fades
// the effect's output to its unprocessed input, writes the type at the bottom and fades back.
struct TypeSwitch
{
    // The processed signal's weight against the unprocessed copy.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fade;
    // The type a setter asked for, -1 for none. The one field setters and process share.
    std::atomic<std::int32_t> request { -1 };
    bool switching = false;
    std::int32_t pending = 0;

    // Fade length floor(sampleRate * seconds), fade at 1, nothing requested or waiting.
    void prepare (double sampleRate, double seconds) noexcept;

    // Setter side.
    void requestType (std::int32_t type) noexcept { request.store (type); }

    // Process side, at the start of a block: a request taken here replaces one still waiting and
    // sends the fade (back) towards 0.
    void takeRequest() noexcept;
};
