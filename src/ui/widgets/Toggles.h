#pragma once

#include "platform/PostedValue.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TextFitting.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// Paints the pill-shaped switch: the track in the accent colour when trackOn, the thumb at the
// right end when thumbOn.
void paintSwitch (juce::Graphics& g, const SourceInfo& sourceInfo, int w, int h, bool trackOn, bool thumbOn);

// A switch bound to a bool parameter, dimmed while an optional master parameter is off.
//
// The parameters may change on any thread (host automation; a learned MIDI controller moves them
// inside the audio callback). The callback only stores the value in an atomic and triggers a
// coalescing update, which builds nothing on the calling thread; the message thread then shows
// the latest value.
class RToggle : public juce::Component,
                public juce::AudioProcessorParameter::Listener,
                private juce::AsyncUpdater
{
public:
    // parameter must not be null; masterParameter may be. Both must outlive the switch, and when
    // both are given they must have different parameter indices.
    RToggle (SourceInfo& sourceInfo, juce::AudioParameterBool* parameter, juce::AudioParameterBool* masterParameter);
    ~RToggle() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    bool isOn;
    bool masterOn;
    juce::AudioParameterBool* const parameter;
    juce::AudioParameterBool* const masterParameter;
    SourceInfo& sourceInfo;

private:
    void handleAsyncUpdate() override;

    // Written on whichever thread moves a parameter.
    QuenloftCore::PostedValue<float> postedValue, postedMasterValue;

    JUCE_DECLARE_NON_COPYABLE (RToggle)
};

// A momentary switch: a press runs onClick and lights the switch for 700 ms.
class RToggleNimbral : public juce::Component, public juce::Timer
{
public:
    explicit RToggleNimbral (SourceInfo& sourceInfo);
    ~RToggleNimbral() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    bool pressed = false;
    std::function<void()> onClick;
    int ticks = 0;
    SourceInfo& sourceInfo;

    JUCE_DECLARE_NON_COPYABLE (RToggleNimbral)
};

// One labelled button of an RSimpleToggleGroup.
class RSimpleToggle : public juce::Component, public EducationalTooltipClient
{
public:
    RSimpleToggle (SourceInfo& sourceInfo, const juce::String& name, std::function<void()> onClick);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    juce::String getEducationalTooltipText() override;
    // The name's font and area inside the toggle.
    TextFitting::Placement namePlacement() const;

    bool selected = false;
    SourceInfo& sourceInfo;
    juce::String name;
    std::function<void()> onClick;

    JUCE_DECLARE_NON_COPYABLE (RSimpleToggle)
};

// A row of mutually exclusive labelled buttons that reports the chosen index.
class RSimpleToggleGroup : public juce::Component
{
public:
    // initialIndex must name one of the toggles.
    RSimpleToggleGroup (SourceInfo& sourceInfo, const juce::StringArray& names, int initialIndex);
    ~RSimpleToggleGroup() override;

    void resized() override;

    // Called with the chosen index before the group marks it; clicking the selected toggle calls
    // it again.
    std::function<void (int)> onSelect;
    std::vector<std::unique_ptr<RSimpleToggle>> toggles;
    SourceInfo& sourceInfo;
    int selectedIndex = 0;

private:
    void select (int index);

    JUCE_DECLARE_NON_COPYABLE (RSimpleToggleGroup)
};
