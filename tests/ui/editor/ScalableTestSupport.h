#pragma once

#include "support/ProcessorHarness.h"
#include "ui/editor/Scalable.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace scalable_test
{
// The editor content on a real processor, given its bounds as the editor does (the first layout
// is the Design layout) and then switched to the start view.
struct ScalableRig
{
    // Without a start view the content stays as built, before the editor's first view switch.
    explicit ScalableRig (std::optional<int> startView = 1)
    {
        content->setBounds (0, 0, Scalable::baseWidth, Scalable::baseHeight);
        content->setVisible (true);
        if (startView.has_value())
            content->viewSelection (*startView);
    }

    // The front-most child that is not always on top (the hover tooltip is).
    juce::Component* frontMostChild() const
    {
        for (int i = content->getNumChildComponents(); --i >= 0;)
            if (! content->getChildComponent (i)->isAlwaysOnTop())
                return content->getChildComponent (i);
        return nullptr;
    }

    // What the editor does when slot 2 gets a waveform or is emptied.
    void setSecondSample (bool loaded)
    {
        content->sampleWindow.hasSecondSample = loaded;
        content->updateMorphExistence();
        content->resized();
    }

    quenloft_test::ProcessorHarness host;
    juce::OpenGLContext openGLContext;
    std::unique_ptr<Scalable> content = std::make_unique<Scalable> (*host, host->parameters, openGLContext,
                                                                    host->sampleBrowserModel, host->samplePlayer);
};

struct Placed
{
    const char* what;
    const juce::Component& component;
    juce::Rectangle<int> bounds;
};

// Reports every member whose bounds differ.
inline ::testing::AssertionResult placedAt (const std::vector<Placed>& table)
{
    juce::StringArray misses;
    for (const auto& row : table)
        if (row.component.getBounds() != row.bounds)
            misses.add (juce::String (row.what) + ": " + row.component.getBounds().toString() + ", expected "
                        + row.bounds.toString());
    if (misses.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << misses.joinIntoString ("\n");
}
} // namespace scalable_test
