#pragma once

#include "engine/Sample.h"
#include "engine/Synth.h"
#include "params/MPF.h"
#include "params/ParameterCallback.h"
#include "support/ProcessorRig.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <optional>

namespace quenloft_test
{
// The grain engine driven the way the processor's audio callback drives it, without a device,
// editor or effects chain: the parameter model of ProcessorRig, two sample slots, the voice pool,
// the "voice behavior" parameter with its callback, and per block the tempo, the slices of at
// most 512 samples with their note handling, display-voice choice, rendering, rest, end of
// buffer and the slots' audio-thread handshake.
class EngineHarness
{
public:
    static constexpr int maxSliceLength = 512;

    explicit EngineHarness (double sampleRate = 44100.0, bool withEffects = true);
    ~EngineHarness();

    Parameters& model() noexcept { return rig.model(); }
    QuenloftCore::SynthVoice& voice (int index) noexcept { return synth.voice (index); }

    // As the device does before audio starts: kills every voice, marks them released, hands the
    // rate to voices, model and slots, reloads both slots and prepares the effects.
    void prepare (double sampleRate);

    // A file load on the message thread (processing is not running in a test). slotIndex 0 or 1.
    void loadSample (int slotIndex, const juce::AudioBuffer<float>& audio, int fileSampleRate);

    // The host's tempo for the coming blocks; nothing, zero, negative or not finite is "no tempo".
    void setHostTempo (std::optional<double> bpm) noexcept { hostTempo = bpm; }

    // One device block: clears the buffer, then renders it slice by slice with the block's MIDI.
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    // Renders numSamples in device blocks of blockSize, handing midi (positions from the start of
    // the whole run) to the blocks they fall into. Returns the stereo output.
    juce::AudioBuffer<float> render (int numSamples, const juce::MidiBuffer& midi = {}, int blockSize = 512);

    static juce::MidiBuffer noteOn (int note, int velocity = 100, int position = 0);
    static juce::MidiBuffer noteOff (int note, int position = 0);

    // Sets the "voice behavior" parameter as the editor does ("mono" 0, "legato" 1, "poly" 2).
    void setVoiceBehavior (int choiceIndex);

    // Selects the scaling option with the given name; false when the parameter has none.
    static bool selectOption (QuenloftCore::MPF& parameter, const juce::String& optionName);

    ProcessorRig rig;
    QuenloftCore::Sample slot1, slot2;
    QuenloftCore::Synth synth { slot1, slot2 };
    juce::AudioParameterChoice& voiceBehavior;
    std::unique_ptr<ParameterCallback> voiceBehaviorCallback;

    double sampleRate = 44100.0;
    // What the block gave the model: the host's tempo or the 120 of "no tempo".
    double tempo = 120.0;

    // Diagnostics of the slice loop.
    int restCalls = 0;
    int slicesRendered = 0;

private:
    void handleSlice (juce::AudioBuffer<float>& view, const juce::MidiBuffer& sliceMidi, int n);
    void handleMidi (const juce::MidiMessage& message, juce::AudioBuffer<float>& view, int n);
    void noteOnPoly (int note, int velocity, juce::AudioBuffer<float>& view, int n);
    void noteOnMono (int note, int velocity);
    void handleNoteOff (int note);
    void chooseDisplayVoice() noexcept;
    void startVoice (int index, int note, int velocity) noexcept;

    std::optional<double> hostTempo;
    std::array<juce::AudioBuffer<float>, 2> loadedAudio;
    std::array<int, 2> loadedRates { 0, 0 };
    juce::MidiBuffer sliceMidi;
};
} // namespace quenloft_test
