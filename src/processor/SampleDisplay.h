#pragma once

#include "engine/WaveformData.h"

// What the processor's sample services hand to an open editor. The instrument's editor implements
// it; any other editor (the generic one) is left alone. Message thread only.
class SampleDisplay
{
public:
    virtual ~SampleDisplay() = default;

    // The waveform of a slot that finished loading; editorSlot is 1 or 2.
    virtual void giveWaveformData (QuenloftCore::WaveformData data, int editorSlot) = 0;

    // Clears slot 2's display once the slot has been emptied.
    virtual void removeSecondSample() = 0;

    // A slot header's normalisation and auto-pitch toggles, set without notification so that no
    // toggle reloads the sample; editorSlot is 1 or 2.
    virtual void setSampleToggles (int editorSlot, bool normalise, bool autoPitch) = 0;

    // The current preset's name, for the preset bar.
    virtual void setPresetName (const juce::String&) {}
};
