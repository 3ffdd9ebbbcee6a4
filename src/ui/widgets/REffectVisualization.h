#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class VisualizedParameterConnection;

// An effect display that shows two parameters as a point (x, y) on the unit square. The
// connections that link each axis to a parameter and a slider enter its lists themselves.
// Message thread only.
class REffectVisualization : public juce::Component
{
public:
    REffectVisualization() = default;
    ~REffectVisualization() override = default;

    // Takes every occurrence of the connection out of both lists, keeping the others' order.
    void removeListener (VisualizedParameterConnection* connection);

    float x = 0.5f;
    float y = 0.5f;
    std::vector<VisualizedParameterConnection*> xConnections;
    std::vector<VisualizedParameterConnection*> yConnections;

private:
    JUCE_DECLARE_NON_COPYABLE (REffectVisualization)
};
