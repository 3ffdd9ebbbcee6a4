#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A strip of the sample panel that says, in the warning red on the headers' colour, why a sample
// the user asked for did not load or play: at most two lines, a longer text ending in an
// ellipsis. It takes no clicks, so that what lies under it keeps working. Message thread only.
class FailureLine : public juce::Component
{
public:
    explicit FailureLine (SourceInfo& sourceInfo);

    // Shows the text, or hides the strip for an empty one; repaints only when the text changes.
    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    // Two lines of the text's size and their margins.
    static constexpr int height = 36;
    static constexpr float textHeight = 13.0f;
    // Where the text starts: under the headers' first button.
    static constexpr int textInset = 11;

private:
    SourceInfo& sourceInfo;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE (FailureLine)
};
