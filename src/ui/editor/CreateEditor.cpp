#include "processor/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

// Defined with the editor, not the processor: the processor includes nothing of the interface and
// reaches an open editor only as a SampleDisplay.
juce::AudioProcessorEditor* DravikAudioProcessor::createEditor()
{
    // The caller owns what this returns, so every call builds a new editor.
    auto* editor = new DravikAudioProcessorEditor (*this, parameters, uiScale, uiMode);
    showSlotsAndPreset (*editor);
    return editor;
}
