#pragma once

#include "library/SampleBrowserModel.h"
#include "ui/sample/GrainContentVisualizer.h"
#include "ui/sample/SampleRowComponent.h"
#include "ui/sample/SimpleButton.h"
#include "ui/theme/PaletteListener.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/RSimpleKnob.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DravikAudioProcessor;

// The header strip of one sample slot (1 or 2): previous / audition / next, the lock, the file
// name (which opens the browser), the grain window view (slot 1) or the removal (slot 2), the
// normalisation and auto-pitch switches and the repitch knob. An empty slot shows only the add
// button. It changes the processor only through the processor's own operations; the processor's
// slot index is the slot number minus 1.
//
// Message thread only.
class FileManagement : public juce::Component, public PaletteListener
{
public:
    FileManagement (DravikAudioProcessor& processor, SourceInfo& sourceInfo, int slot);
    ~FileManagement() override = default;

    // With the slot's file path when its waveform arrives, or empty once slot 2 is emptied.
    void setFileDisplayName (juce::String name);

    void paint (juce::Graphics& g) override;
    void resized() override;
    // The header reads its colours when it paints.
    void manageColors() override {}

    // The repitch knob's text for a value 0..1: whole semitones, -12 to 12, always plural.
    static juce::String semitoneText (double value);

    RDrawableToggle normaliseToggle;
    RDrawableToggle autoPitchToggle;
    RDrawableToggle lockToggle;
    RDrawableToggle addSampleToggle;
    std::function<void()> onOpenBrowser;
    std::function<void()> onStopAudition;
    const int slot;
    SampleItem previewItem;
    std::function<void (const juce::File&)> onPlaySample;
    std::function<void (const juce::File&)> onStopSample;
    // Told of each file the header hands to its slot (previous, next, or a reload by the
    // normalisation or auto-pitch switch): the file, why it did not go in, in a few words (empty
    // when it did), and whether the slot held a sample before.
    std::function<void (const juce::File&, const juce::String&, bool)> onLoadAnswered;
    SourceInfo& sourceInfo;
    DravikAudioProcessor& processor;
    SimpleButton fileNameButton;
    RDrawableToggle previousToggle;
    RDrawableToggle nextToggle;
    RDrawableToggle removeToggle;
    RSimpleKnob pitchKnob;
    juce::SliderParameterAttachment pitchAttachment;
    GrainContentVisualizer grainContent;
    SampleRowComponent sampleRow;

private:
    void step (bool forward);
    // Hands the file to the slot and tells onLoadAnswered; true when it went in.
    bool load (const juce::File& file);
    void removeSecondSample();
    void switchNormalisation();
    void switchAutoPitch();
    // Sets a one-shot button back to off without telling anyone.
    static void release (juce::Button& b) { b.setToggleState (false, juce::dontSendNotification); }

    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileManagement)
};
