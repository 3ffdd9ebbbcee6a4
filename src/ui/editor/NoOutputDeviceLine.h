#pragma once

#include "processor/AudioOutputStatus.h"

#include <juce_gui_basics/juce_gui_basics.h>

// One line across the editor that says that no audio output device is open, shown exactly while
// the status says so. A click on it opens the audio settings. Message thread only; the status
// outlives the line.
class NoOutputDeviceLine : public juce::Component,
                           private juce::Value::Listener
{
public:
    NoOutputDeviceLine (AudioOutputStatus& status, juce::Font font);
    ~NoOutputDeviceLine() override;

    static const char* const text;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void valueChanged (juce::Value&) override;

    AudioOutputStatus& status;
    // Refers to the status's value, so that this line hears of its changes.
    juce::Value missing;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE (NoOutputDeviceLine)
};
