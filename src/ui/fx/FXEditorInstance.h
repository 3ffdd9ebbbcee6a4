#pragma once

#include "fx/FXModelInstance.h"
#include "platform/PostedValue.h"
#include "ui/lookandfeel/DropdownLAF.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/HoverOverButton.h"
#include "ui/widgets/QuantizedComboAttachment.h"
#include "ui/widgets/RBigKnob.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/Toggles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Parameters;

// The grip icon in an effect panel's header; the tile row above it takes the drags.
class MoveModule : public juce::Component
{
public:
    MoveModule();
    ~MoveModule() override = default;
    void paint (juce::Graphics&) override;
    void resized() override {}

    std::unique_ptr<juce::Drawable> icon;
};

// Hides a whole panel in theme colour 37 while its effect's tile is dragged, and takes its clicks.
class BlackBG : public juce::Component
{
public:
    explicit BlackBG (SourceInfo& source) : sourceInfo (source) {}
    ~BlackBG() override = default;
    void paint (juce::Graphics& g) override { g.fillAll (sourceInfo.colour (37)); }

    SourceInfo& sourceInfo;
};

// The frame over a panel's controls that rounds its corners: theme colour 37 between the bounds
// and a rounded rectangle inset 1 px on each flagged side, 2 px on the others. Takes no clicks.
class RModOverlay : public juce::Component
{
public:
    explicit RModOverlay (SourceInfo& source);
    ~RModOverlay() override = default;
    void paint (juce::Graphics&) override;

    // The rounded rectangle left clear for a w x h overlay.
    juce::Rectangle<float> innerArea (int w, int h) const;

    bool left = false, right = false, top = false, bottom = false;
    SourceInfo& sourceInfo;
};

// The editor panel of one effect of the chain: icon, on/off toggle, type box and one big knob
// per modulatable parameter, shown and placed by the effect and its current type. Parameter
// notices may come from any thread, the audio thread included: they only leave the latest value
// for the message thread.
class FXEditorInstance : public juce::Component,
                         public juce::AudioProcessorParameter::Listener,
                         private juce::AsyncUpdater
{
public:
    FXEditorInstance (FXModelInstance* effect, Parameters* parameters, SourceInfo& source, TimerService& timers,
                      DragAndDropManager& drags);
    ~FXEditorInstance() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    // The knob label of an effect parameter: "compressor " and "OTT " removed where either
    // occurs, else the effect's name and a blank.
    static juce::String knobLabel (const juce::String& displayName, const juce::String& effectName);
    // The items of a type box, by the parameter's display name; empty for any other name.
    static juce::StringArray comboItems (const juce::String& displayName);
    // The knobs that the type or sync rule shows for a value ("delay": the rate knob only);
    // empty for an effect without a rule.
    static juce::StringArray knobsShownFor (const juce::String& effectName, float value);

    RBigKnob* findKnob (const juce::String& label) const;
    bool isEffectOn() const noexcept { return effectOn; }

    FXModelInstance* effect;
    SourceInfo& sourceInfo;
    TimerService& timers;
    Parameters* parameters;
    juce::OwnedArray<RBigKnob> knobs;
    DragAndDropManager& drags;
    RModOverlay frameOverlay;
    juce::String name;
    std::unique_ptr<RToggle> powerToggle;
    std::unique_ptr<juce::Drawable> icon;
    juce::OwnedArray<HandCursorComboBox> comboBoxes;
    juce::OwnedArray<QuantizedComboAttachment> comboBindings;
    DropdownLAF dropdownLook;
    MoveModule moveGrip;
    BlackBG dragCover;
    HoverOverButton hoverButton;

private:
    void handleAsyncUpdate() override;
    void applyOnOff (float value);
    void applyRule (float value);
    void post (int slot, float value);

    // The parameter whose value the type or sync rule reads; null for effects without a rule.
    juce::AudioProcessorParameter* ruleParameter = nullptr;
    bool effectOn = true;
    // Slot 0 the on/off parameter, slot 1 the rule's.
    QuenloftCore::PostedValue<float> postedValue[2];

    JUCE_DECLARE_NON_COPYABLE (FXEditorInstance)
};
