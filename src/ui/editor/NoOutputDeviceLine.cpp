/*
 * Shows a warning line exactly while the status's noOutputDevice value is true: the constructor
 * binds a Value to it and listens, each change resets the visibility, and a click released on the
 * line calls the status's audio-settings handler.
 */
#include "ui/editor/NoOutputDeviceLine.h"

const char* const NoOutputDeviceLine::text = "No audio output device is open: click here for the audio settings";

NoOutputDeviceLine::NoOutputDeviceLine (AudioOutputStatus& s, juce::Font f)
    : status (s), font (std::move (f))
{
    missing.referTo (status.noOutputDevice);
    missing.addListener (this);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    // Listeners hear only later changes, so the current state is applied here.
    setVisible ((bool) missing.getValue());
}

NoOutputDeviceLine::~NoOutputDeviceLine()
{
    missing.removeListener (this);
}

void NoOutputDeviceLine::valueChanged (juce::Value&)
{
    setVisible ((bool) missing.getValue());
}

void NoOutputDeviceLine::paint (juce::Graphics& g)
{
    // The same in both themes: a warning, not part of the design.
    g.fillAll (juce::Colour (0xffe8a33d));
    g.setColour (juce::Colours::black);
    g.setFont (font.withHeight ((float) getHeight() * 0.62f));
    g.drawFittedText (text, getLocalBounds().reduced (8, 0), juce::Justification::centred, 1, 0.8f);
}

void NoOutputDeviceLine::mouseUp (const juce::MouseEvent& event)
{
    // A drag, or a release outside the line, opens nothing; nor does an unset handler.
    if (event.mouseWasClicked() && getLocalBounds().contains (event.getPosition()) && status.showAudioSettings)
        status.showAudioSettings();
}
