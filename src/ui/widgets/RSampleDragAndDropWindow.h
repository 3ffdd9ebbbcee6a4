#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The panel shown while audio files are dragged over the editor: the upper part invites a drop
// for sample 1, the bottom part one for sample 2. It only draws, in the theme current at paint
// time; which slot a drop loads is decided from its bounds elsewhere.
class RSampleDragAndDropWindow : public juce::Component
{
public:
    explicit RSampleDragAndDropWindow (SourceInfo& sourceInfo);
    ~RSampleDragAndDropWindow() override = default;

    void paint (juce::Graphics& g) override;

    struct Layout
    {
        int topHeight = 0;
        juce::Rectangle<float> icon1, text1, icon2, text2;
    };
    // Where the parts go at a given size. On an overlay narrower than 180 px the content strip is
    // wider than the overlay, and what lies outside is cut off.
    static Layout layoutFor (int w, int h);

    // The interface font at the given height, smaller where the text would not fit the width.
    juce::Font fontFitting (const juce::String& text, float height, float width) const;
    static constexpr float minimumTextHeight = 9.0f;

    SourceInfo& sourceInfo;

    JUCE_DECLARE_NON_COPYABLE (RSampleDragAndDropWindow)
};
