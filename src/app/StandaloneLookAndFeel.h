#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The standalone window's plain black look. The main window makes it the default look-and-feel
// while it exists, so it also draws the Options menu, the settings dialog and every part of the
// editor that brings no look-and-feel of its own.
class Standalone_LNF : public juce::LookAndFeel_V4
{
public:
    Standalone_LNF();
    ~Standalone_LNF() override;

    void drawResizableFrame (juce::Graphics&, int width, int height, const juce::BorderSize<int>&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height,
                                     int titleSpaceX, int titleSpaceWidth, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

    // Only a close button exists: minimise and maximise give nullptr, so the window never shows them.
    juce::Button* createDocumentWindowButton (int buttonType) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Standalone_LNF)
};
