#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SourceInfo;

// A thin scroll-bar thumb in the primary text colour of the current theme, or, with showThumb off,
// a 1-pixel bar that shows nothing. Set on a viewport or text editor, it reaches their scroll bars.
class CustomScrollbar : public juce::LookAndFeel_V4
{
public:
    explicit CustomScrollbar (SourceInfo& sourceInfo);

    // Only vertical bars use this look, so the thumb is laid out as for one; hover and drag do not
    // change it.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;

    // Set by the owner before the first paint.
    bool showThumb = false;
    SourceInfo& sourceInfo;
};
