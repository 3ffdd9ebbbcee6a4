#pragma once

#include "processor/SettingsTree.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace quenloft_test
{
// A mouse event on a component at a local position, for calling its handlers directly.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(), 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false);
}
// The least processor an editor can be built on, and whose parameters take change gestures.
using StubProcessor = orrin::DummyProcessor;

struct PlainEditor : juce::AudioProcessorEditor
{
    explicit PlainEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (400, 300); }
};

} // namespace quenloft_test
