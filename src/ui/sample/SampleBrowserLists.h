#pragma once

#include "library/SampleBrowserModel.h"
#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The sample browser's left column: one picture tile per pack, with its name and sample count and a
// check on the selected one. Choosing a row writes the model's selected pack.
//
// Message thread only.
class PackListComponent : public juce::Component,
                          public juce::ListBoxModel
{
public:
    PackListComponent (SampleBrowserModel& model, SourceInfo& sourceInfo);
    ~PackListComponent() override;

    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow (int row) override;
    // A click on the empty space below the last pack clears the selection.
    void backgroundClicked (const juce::MouseEvent&) override;

    // The count under a pack's name: "1 sample", "12 samples".
    static juce::String countText (int numberOfSamples);

    // Told before the model's pack index changes (also when the selection is cleared).
    std::function<void()> onPackChanged;
    SampleBrowserModel& model;
    juce::ListBox listBox;
    SourceInfo& sourceInfo;
    std::unique_ptr<juce::Drawable> checkIcon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackListComponent)
};

// The sample browser's right column: the selected pack's visible samples, one audition row each.
// Rows chosen by the user (selection moves, clicks, double clicks) are reported through onSelect;
// selections the list makes itself while its content changes are not.
//
// Message thread only.
class SampleListComponent : public juce::Component,
                            public juce::ListBoxModel
{
public:
    SampleListComponent (SampleBrowserModel& model, SourceInfo& sourceInfo);
    ~SampleListComponent() override;

    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    // Heard from the list box: a double click on the empty space below the last row.
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // Fetches the visible samples again and highlights selectedFile's row (see highlight).
    void refresh();
    // Selects the row of the file when the list shows it, and no row when it does not (an empty
    // file included), without reporting: the strong highlight marks a sample the user chose, never
    // the row that happens to stand at the same place in another pack or filter.
    void highlight (const juce::File& file);
    // Takes new items (the view's model update): the list box follows without reporting the
    // selection it trims.
    void setItems (const juce::Array<const SampleItem*>& newItems);

    std::function<void (const juce::File&)> onPlay;
    std::function<void (const juce::File&)> onStop;
    std::function<void()> onDoubleClick;
    std::function<void (juce::File&)> onSelect;
    SampleBrowserModel& model;
    juce::ListBox listBox;
    SourceInfo& sourceInfo;
    juce::Array<const SampleItem*> items;
    // The file whose row last asked to play, until the rows are reset (stopEverything): the list
    // box hands a row's component to another row as the list scrolls or changes, and only the
    // row of this file shows the stop icon.
    juce::File playingFile;
    // The file last reported; set from outside before refresh to choose the row to select.
    juce::File selectedFile;

private:
    void report (int row);
    void selectQuietly (int row);

    // Above zero while the list changes its own selection.
    int quietSelection = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleListComponent)
};
