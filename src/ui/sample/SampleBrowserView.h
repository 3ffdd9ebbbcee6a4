#pragma once

#include "library/SampleBrowserModel.h"
#include "ui/lookandfeel/PackLookAndFeel.h"
#include "ui/sample/SampleBrowserLists.h"
#include "ui/sample/TagSelectorComponent.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

// The sample browser that covers the sample panel: title and close "X", a search field, the tag
// pills, the packs and the selected pack's samples. It keeps the lists in step with the model and
// hands auditioning, loading and closing to its owner through the callbacks.
//
// Message thread only; the model's change messages arrive asynchronously.
class SampleBrowserView : public juce::Component,
                          public juce::ChangeListener
{
public:
    SampleBrowserView (SampleBrowserModel& model, SourceInfo& sourceInfo);
    ~SampleBrowserView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Refreshes both lists from the model; the samples list highlights the slot's sample where it
    // shows it, else no row.
    void updateFromModel();
    // Clears the play state of every sample row.
    void stopEverything();

    // Says in the title row, in the warning colour, why the audition or the load just asked for
    // failed; an empty text clears the line. The line goes at the next press anywhere in the
    // browser (the press itself goes where it was meant), at a change of pack, and when the
    // browser opens again.
    void showFailure (const juce::String& text);
    // The same for a chosen sample that did not load: while the line says so, a double click on
    // that sample leaves the browser open, so that the line can be read.
    void showLoadFailure (const juce::File& file, const juce::String& text);
    // Where the line is drawn: the title row between the title and the close "X".
    juce::Rectangle<int> failureArea() const;
    juce::String failureText;
    juce::File failedLoad;

    // The field's text as a query: the placeholder counts as empty.
    static juce::String queryForFieldText (const juce::String& fieldText);
    static const juce::String searchPlaceholder;
    static const juce::String titleText;

    std::function<void (const juce::File&)> onPlaySample;
    std::function<void (const juce::File&)> onStopSample;
    std::function<void()> onFilterChanged;
    std::function<void()> onClose;
    std::function<void (juce::File&)> onSampleChosen;
    int lastThemeIndex = -1;
    // The processor slot (0 or 1) a chosen sample goes to; the owner sets and reads it.
    int targetSlot = 0;
    // The sample loaded in that slot (none for an empty slot or while unset); the owner sets it.
    std::function<juce::File()> slotSample;
    SampleBrowserModel& model;
    PackLookAndFeel packLookAndFeel;
    PackLookAndFeel sampleLookAndFeel;
    TagSelectorComponent tagSelector;
    PackListComponent packList;
    SampleListComponent sampleList;
    juce::TextButton closeButton;
    SourceInfo& sourceInfo;
    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> packHeaderArea;
    std::unique_ptr<juce::Drawable> searchIcon;
    juce::Label searchLabel;

    // The file last requested per target slot since the browser was opened: a list report that
    // names it again is no new choice (a click reports a row more than once).
    std::map<int, juce::File> lastRequested;

private:
    // While the failure line shows, a press on the browser or anything in it takes the line away.
    // Not the second press of a double click: the first one made the line (a sample that did not
    // load), and the browser stays open on it so that the line can be read.
    struct PressWatch : juce::MouseListener
    {
        explicit PressWatch (SampleBrowserView& v) : view (v) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (e.getNumberOfClicks() == 1)
                view.showFailure ({});
        }
        SampleBrowserView& view;
    };
    void watchPresses (bool shouldWatch);
    PressWatch pressWatch { *this };
    bool pressesWatched = false;

    void sampleReported (juce::File& file);
    void followSearchField();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleBrowserView)
};
