#pragma once

#include "ui/theme/SourceInfo.h"
#include "ui/widgets/DecorativeWidgets.h"
#include "ui/widgets/DragAndDropManager.h"
#include "ui/widgets/RTabButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A row of tabs over modulator panels, one panel shown at a time. Each tab is also its modulator's
// drag source, and opens its page when a dragged source rests on it. The pages belong to the
// caller and must outlive the container. Message thread only.
class RMetaLFO : public juce::Component
{
public:
    // ids, names and tooltips hold an entry for each page, at the page's index; pages holds at
    // least one page and no null.
    RMetaLFO (SourceInfo& source, std::vector<juce::Component*> pages, std::vector<int> ids, std::vector<juce::String> names,
              std::vector<juce::String> tooltips, DragAndDropManager& drags);
    ~RMetaLFO() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // Shows the page of tab number tab (counted from 1) and turns the other tabs off. The chosen
    // tab turns itself on.
    void lfoSelectionChange (int tab);

    ROverlay overlay;
    std::vector<std::unique_ptr<RTabButton>> tabs;
    std::vector<juce::Component*> pages;
    juce::Component* currentPage = nullptr;
    SourceInfo& sourceInfo;

private:
    JUCE_DECLARE_NON_COPYABLE (RMetaLFO)
};
