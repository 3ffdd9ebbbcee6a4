#pragma once

#include "platform/PostedValue.h"
#include "ui/lookandfeel/MyComboLAF.h"
#include "ui/theme/SourceInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Binds a parameter to a combo box of n named choices: choice i stands for the value i / (n - 1).
// A choice is written at once inside a change gesture; every parameter change comes back to the
// box on the message thread. It dresses the box in MyComboLAF and tells, from the box's name,
// which effect's type it chooses.
//
// The parameter may change on any thread (host automation, a learned controller inside the audio
// callback): the change only stores the item index in an atomic and triggers a coalescing update,
// so changes that arrive between two deliveries give one re-selection with the last value.
class QuantizedComboAttachment : public juce::ComboBox::Listener,
                                 public juce::AudioProcessorParameter::Listener,
                                 private juce::AsyncUpdater
{
public:
    // The box must outlive the attachment.
    QuantizedComboAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box,
                              const juce::StringArray& choices, SourceInfo& source);
    ~QuantizedComboAttachment() override;

    void comboBoxChanged (juce::ComboBox* changed) override;
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // The effect a box of this component name chooses a type for; empty for any other name.
    static juce::String effectNameFor (const juce::String& boxName);
    // Item index (0-based) for a normalised value, and the value an item id writes. A box whose
    // effect takes the whole part of the scaled value (the EQ's type) shows that item, so that a
    // value between two items (a learned controller's) shows the type that sounds.
    static int indexForValue (float value, int numChoices, bool wholePart = false);
    static float valueForId (int selectedId, int numChoices);

    juce::String effectName;
    bool showsWholePart = false;

private:
    void handleAsyncUpdate() override;

    juce::RangedAudioParameter& parameter;
    juce::ComboBox& box;
    juce::Component::SafePointer<juce::ComboBox> safeBox;
    juce::StringArray choices;
    MyComboLAF lookAndFeel;
    QuenloftCore::PostedValue<int> pendingIndex;

    JUCE_DECLARE_NON_COPYABLE (QuantizedComboAttachment)
};

// A combo box whose open pop-up (a desktop window) shows the pointing hand all over: a 33 ms
// timer gives the frontmost always-on-top window the cursor for a few ticks after opening.
class HandCursorComboBox : public juce::ComboBox, private juce::Timer
{
public:
    explicit HandCursorComboBox (const juce::String& name = {});

    void showPopup() override;
    void timerCallback() override;
    static void applyCursorRecursive (juce::Component& component);

    bool isWatchingPopup() const noexcept { return isTimerRunning(); }

    int tickCount = 0;
};
