#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SourceInfo;

// The text fields of the preset and pack dialogs: no background, a thin rounded outline, themed
// text and caret, slim scroll bars. The colour ids keep the theme active at construction (caret,
// selection, background); the typed text, the outline and the thumb follow the theme at every paint.
class PresetsTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PresetsTextEditorLookAndFeel (SourceInfo& sourceInfo);

    // Laid out as a vertical bar whatever the orientation: the dialogs' fields scroll vertically only.
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    SourceInfo& sourceInfo;

private:
    void followTheme (juce::TextEditor&);
};
