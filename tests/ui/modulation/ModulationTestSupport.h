#pragma once

#include "params/ModMatrix.h"
#include "params/Parameters.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/ModulatorList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quenloft_test
{
// A mouse event on a component at a local position, with the given buttons and drag flag.
inline juce::MouseEvent pointerEvent (juce::Component& c, juce::Point<float> at,
                                      juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                      bool dragged = false, juce::Point<float> downAt = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
             dragged ? downAt : at, now, 1, dragged };
}

// Routings on the processor's own matrix, as the editor edits them.
struct RoutingRig
{
    Parameters& model() { return host->parameters; }
    ModMatrix& matrix() { return host->parameters.modMatrix; }
    QuenloftCore::MPF& morph() { return *host->host.set.morph; }
    int morphKnob() { return morph().knobId; }

    // Routes a modulator to the morph parameter; returns the new routing's id.
    int route (int modifierId)
    {
        const auto id = matrix().lowestFreeId();
        model().addModification (modifierId, morphKnob());
        return id;
    }
    std::vector<int> ids (const std::vector<QuenloftCore::Mod>& records)
    {
        std::vector<int> result;
        for (const auto& r : records)
            result.push_back (r.id);
        return result;
    }

    ProcessorHarness host;
    ThemeRig theme;
};

// An owner that rebuilds its list at once when the matrix tells it, inside the row's own action:
// the harshest case a row must survive.
struct RebuildingOwner : ModificationListener
{
    RebuildingOwner (ModMatrix& m, int k, ModulatorList& l) : matrix (m), knobId (k), list (l)
    {
        matrix.addKnobListener (knobId, this);
        refresh();
    }
    ~RebuildingOwner() override { matrix.freeKnobListener (knobId, this); }

    void updateModifications() override
    {
        ++notices;
        refresh();
    }
    void refresh() { list.setState (matrix.getModListForKnob (knobId), matrix.getSelectedModForKnob (knobId).id); }

    ModMatrix& matrix;
    int knobId;
    ModulatorList& list;
    int notices = 0;
};

// The row ids of a list, top to bottom.
inline std::vector<int> rowIds (const ModulatorList& list)
{
    std::vector<int> ids;
    for (const auto& row : list.rows)
        ids.push_back (row->modId);
    return ids;
}
} // namespace quenloft_test
