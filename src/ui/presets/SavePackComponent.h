#pragma once

#include "library/PresetBrowserModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SourceInfo;

// Placeholder for the new-pack dialog until its full version arrives: it has the dialog's
// interface (the pack name field, the creation notice) and shows a plain panel.
class SavePackComponent : public juce::Component
{
public:
    SavePackComponent (SourceInfo& source, PresetBrowserModel& presetModel) : model (presetModel), sourceInfo (source)
    {
        addAndMakeVisible (packNameEditor);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black.withAlpha (0.8f)); }
    void resized() override { packNameEditor.setBounds (getLocalBounds().withSizeKeepingCentre (300, 36)); }

    std::function<void()> onPackCreated;
    juce::TextEditor packNameEditor;
    PresetBrowserModel& model;
    SourceInfo& sourceInfo;
};
