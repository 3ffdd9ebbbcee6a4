#pragma once

#include "ui/theme/SourceInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The sample browser's row of tag pills: "All" and one pill per library tag, exactly one selected.
// The pills stand on one line that scrolls sideways (wheel or drag) when it is wider than the
// selector, so that every tag can be reached in a narrow browser; unscrolled, the line shows whole
// pills only (those in view widen to reach the edge).
//
// Message thread only.
class TagSelectorComponent : public juce::Component
{
public:
    class TagPill : public juce::Component
    {
    public:
        TagPill (juce::String text, bool isAll, SourceInfo& sourceInfo);

        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;

        std::function<void()> onClick;
        juce::String text; // stored case; drawn in capitals
        bool isAll;
        bool selected = false;
        SourceInfo& sourceInfo;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagPill)
    };

    explicit TagSelectorComponent (SourceInfo& sourceInfo);
    ~TagSelectorComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Marks the pill of the tag (the empty text for "All") without telling onTagSelected. A text
    // that names no pill leaves every pill unselected.
    void setSelectedTagInternal (const juce::String& tag);

    // Width the pill of this text takes: its capitals measured in the 14-px interface font, plus
    // 12, kept within 30..280.
    int pillWidthFor (const juce::String& text) const;

    // Told the tag of every pill clicked (again when it was already selected); "" for "All".
    std::function<void (juce::String)> onTagSelected;
    juce::OwnedArray<TagPill> pills;
    juce::String selectedTag;
    SourceInfo& sourceInfo;

    // The line of pills and the window onto it.
    juce::Component strip;
    juce::Viewport viewport;

private:
    void buildPills();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagSelectorComponent)
};
