#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace orrin
{
// A processor that does nothing. It exists only to own the parameters of a tree that must stay
// out of the instrument's host parameter list; it is never prepared, never processes audio and is
// never handed to a host or player.
class DummyProcessor : public juce::AudioProcessor
{
public:
    // An input bus "Input" and an output bus "Output", both stereo and both disabled.
    DummyProcessor();
    ~DummyProcessor() override = default;

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    bool isBusesLayoutSupported (const BusesLayout&) const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyProcessor)
};
} // namespace orrin

// The four interface switches (OpenGL drawing, educational tooltips, the learned-controller
// mapping, MIDI learn). They are framework parameters so that controls, listeners and attachments
// work with them, but they live in their own tree on a do-nothing processor: the host never lists,
// automates or saves them.
//
// Threads: built and destroyed on the message thread. The message thread writes the switches; the
// audio thread reads "midiCCOnOff" and "midiLearnOnOff", whose values the framework keeps atomic.
class SettingsTree
{
public:
    static constexpr const char* openGLId = "OpenGLOnOff";
    static constexpr const char* tooltipsId = "tooltipsOnOff";
    static constexpr const char* midiCCId = "midiCCOnOff";
    static constexpr const char* midiLearnId = "midiLearnOnOff";

    // The four switches in creation order.
    static const juce::StringArray& switchIds();

    SettingsTree();
    ~SettingsTree();

    // Registers the listener for each of the four switches (message thread). The tree does not
    // own it; remove it before it dies if the tree outlives it.
    void addListener (juce::AudioProcessorValueTreeState::Listener* listener);
    void removeListener (juce::AudioProcessorValueTreeState::Listener* listener);

    // The switch with this id; null for any other id.
    juce::AudioParameterBool* getSwitch (const juce::String& id) const;

    // A switch counts as on from 0.5 up; an unknown id is off.
    bool isOn (const juce::String& id) const;

    // Declared in this order: the tree goes before the processor that owns its parameters.
    orrin::DummyProcessor settingsHost;
    const juce::Identifier settingsTreeType { "HPARAMS" };
    juce::AudioProcessorValueTreeState settings;

private:
    JUCE_DECLARE_NON_COPYABLE (SettingsTree)
};
