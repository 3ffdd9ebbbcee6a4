#pragma once

#include "platform/PostedValue.h"
#include "ui/editor/HoverFollower.h"
#include "ui/widgets/TimerService.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class SourceInfo;

// The help strip: a sentence about the EducationalTooltipClient under the pointer, in the bottom
// strip of the editor. Its owner registers pointerPoll with the editor's TimerService, whose
// ticks run while the pointer moves over the window. The settings switch "tooltipsOnOff" turns it on and
// off; without that switch the strip stays on.
//
// The switch may move on any thread (a learned MIDI controller moves it inside the audio
// callback): the new state is stored atomically and handed to the message thread by a coalescing
// update, so the calling thread builds nothing.
class EducationalTooltips : public juce::Component,
                            public juce::AudioProcessorParameter::Listener,
                            public HoverFollower,
                            private juce::AsyncUpdater
{
public:
    // tooltipsOnOff may be null; when set it must outlive this object.
    EducationalTooltips (SourceInfo& sourceInfo, juce::AudioParameterBool* tooltipsOnOff);
    ~EducationalTooltips() override;

    // One polling step for the given component under the pointer (null: none); nothing while off.
    // Whether the strip changed.
    bool poll (juce::Component* underPointer);
    // A TimerService job: one step for the component under the pointer.
    TimerService::Job pointerPoll = [this] { return poll (componentUnderPointer()); };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    void paint (juce::Graphics& g) override;

    bool enabled = true;
    SourceInfo& sourceInfo;
    juce::AudioParameterBool* const parameter;

private:
    void handleAsyncUpdate() override;
    void clear();

    // The switch's latest state, written on whichever thread moves it.
    QuenloftCore::PostedValue<bool> switchedOn;

    JUCE_DECLARE_NON_COPYABLE (EducationalTooltips)
};
