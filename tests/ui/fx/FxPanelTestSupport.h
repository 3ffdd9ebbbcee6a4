#pragma once

#include "params/Parameters.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace quenloft_test
{
// The services a panel is built with, on the real processor's parameters.
struct PanelServices
{
    Parameters& model() { return host->parameters; }

    ProcessorHarness host;
    ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
};

// Records what a parameter tells its listeners: "begin", "end" and "set <value>".
struct ParameterRecorder : juce::AudioProcessorParameter::Listener
{
    explicit ParameterRecorder (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float value) override { events.push_back ("set " + juce::String (value, 2).toStdString()); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};

inline float valueOf (juce::AudioProcessorParameter& p) { return p.getValue(); }
} // namespace quenloft_test
