#pragma once

#include <juce_core/juce_core.h>

// What a preset model asks of the processor that owns it.
class PresetModelHost
{
public:
    virtual ~PresetModelHost() = default;

    // Applies a preset file as the instrument's state (protected keys left alone).
    virtual void loadPresetFromFile (const juce::File& file) = 0;
};
