#pragma once

#include "library/SampleBrowserModel.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/HoverOverButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The play/stop audition control of one sample: a row of the browser's sample list, or the single
// button of a slot header. A click on the invisible button over the icon asks the owner to play or
// stop; owners end the playing state by clearing isPlaying, which the row notices within 50 ms.
//
// Message thread only.
class SampleRowComponent : public juce::Component,
                           public juce::Timer
{
public:
    enum class SampleType
    {
        browser = 0, // file name label, help text only
        slot = 1     // the button alone, with both texts
    };

    SampleRowComponent (SourceInfo& sourceInfo, SampleType type);
    ~SampleRowComponent() override;

    // The shown item (not owned; may be null). Leaves the playing state and icon alone.
    void setData (const SampleItem* item);
    // Sets the playing state and shows its icon at once: a list that gives the row another item
    // gives it that item's state too.
    void showPlaying (bool playing);
    // The shown item's file; an empty File without one.
    juce::File getFile() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    const SampleType type;
    std::function<void()> onPlay;
    std::function<void()> onStop;
    // Owners clear it to end the playing state; the next tick shows the play icon.
    bool isPlaying = false;
    bool tooltipAbove = true;
    const SampleItem* data = nullptr;
    const char* playIconData;
    int playIconSize;
    const char* stopIconData;
    int stopIconSize;
    juce::Label aliasLabel;
    juce::Label fileNameLabel;
    HoverOverButton playButton;
    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> icon;

    void timerCallback() override;

private:
    void togglePlaying();
    std::unique_ptr<juce::Drawable> makeIcon (bool stop);
    bool iconShowsStop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRowComponent)
};
