#pragma once

#include "ui/presets/UploadReplaceButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SourceInfo;

// The IMAGE area of the pack dialogs: picks a picture file for a pack's thumbnail and shows it.
// It writes nothing; the dialog converts imageFile when the user confirms.
class ImageContainer : public juce::Component
{
public:
    explicit ImageContainer (SourceInfo& sourceInfo);
    ~ImageContainer() override;

    void openFileChooser();
    // What the chooser does with the chosen file (an empty File when cancelled).
    void handleChosenFile (const juce::File& chosen);

    void paint (juce::Graphics&) override;
    void resized() override;

    // The refusal of a file over maxFileSize; a JUCE warning box unless replaced.
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    // Told why a chosen picture was refused, in one line, or an empty text once one is taken.
    std::function<void (const juce::String& reason)> onRefused;

    juce::Typeface::Ptr typeface;
    juce::int64 maxFileSize = 4194304;
    juce::Image image;
    juce::File imageFile;
    UploadReplaceButton uploadReplaceButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
    SourceInfo& sourceInfo;
};
