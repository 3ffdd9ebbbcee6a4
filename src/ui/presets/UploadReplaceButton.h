/*
 * Declares the image picker's pill button, which holds an upload drawing and a replace drawing and
 * shows the one that showUpload names.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SourceInfo;

// The UPLOAD / REPLACE pill of the image picker.
class UploadReplaceButton : public juce::ToggleButton
{
public:
    explicit UploadReplaceButton (SourceInfo& sourceInfo);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    SourceInfo& sourceInfo;
    bool showUpload = true;
    // The upload drawing's size in whole pixels; it stays 0 when that drawing fails to load.
    int iconWidth = 0, iconHeight = 0;
    std::unique_ptr<juce::Drawable> uploadIcon;
    std::unique_ptr<juce::Drawable> replaceIcon;
};
