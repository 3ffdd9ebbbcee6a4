#pragma once

#include "params/Formula.h"
#include "ui/theme/PaletteListener.h"
#include "ui/theme/SourceInfo.h"
#include "ui/widgets/TimerService.h"
#include "ui/widgets/TooltipClients.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The geometry of the curve editor, kept apart from the component so it can be checked on its own.
// W and H are the view's size, r the point marker's diameter: the value 1 sits r/4 below the top
// edge and the value 0 r/4 above the bottom edge, and x spans the full width.
namespace CurveGeometry
{
juce::Point<float> toPixel (double x, double y, float w, float h, int r) noexcept;
// A mouse position back on the unit square, unclamped: the curve limits what it is given.
juce::Point<double> toUnit (juce::Point<int> mouse, float w, float h, int r) noexcept;

struct Hit
{
    bool hit = false;
    int index = 0;
    bool onMidpoint = false;
};

// The first marker closer than r pixels, in the order point 0, then for each later point the
// point itself before the bend handle of the segment that ends at it.
Hit hitTest (const std::vector<FormulaPoint>& points, juce::Point<int> mouse, float w, float h, int r);

// The modulus a modulus step stands for: 1, 2, 4 or 8 for the steps 1 to 4; below 1 counts as 1.
int modulusFor (int modulusStep) noexcept;

// The band (counted from the top of the folded picture) that holds the output for the curve value
// v under modulus k: the band of the wrapped value ceil(v k) - 1 seen from the top.
int highlightedBand (float value, int modulus) noexcept;
} // namespace CurveGeometry

// The editor of one breakpoint curve: drag a point to move it, drag a segment's handle up or down
// to bend it, double-click empty space to add a point, a point to remove it and a handle to
// straighten its segment. The curve itself decides what an edit does (an envelope curve adds and
// removes nothing). It also draws the position its modulator last evaluated, and for an LFO the
// curve folded by the LFO's modulus. Message thread only; the modulator writes the position and
// the change count on the audio thread.
class RDrawableLFO : public juce::Component,
                     public PaletteListener,
                     public EducationalTooltipClient
{
public:
    // pointingHand is off for the envelope's curve, which keeps the arrow.
    RDrawableLFO (SourceInfo& source, Formula* formula, TimerService& timers, bool pointingHand = true);
    ~RDrawableLFO() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void manageColors() override {}
    juce::String getEducationalTooltipText() override;

    SourceInfo& sourceInfo;
    TimerService& timerService;
    Formula* formula;
    // The LFO panel sets it (1 to 4) and repaints; the curve is drawn folded by 2^(step - 1).
    int modulusStep = 1;
    int pointDiameter = 7;
    int midpointDiameter = 5;
    bool hovering = false;
    int hoverIndex = 0;
    bool hoverOnMidpoint = false;
    // Registered by address with the timer service: it must not move.
    TimerService::Job timerCallback;
    float drawWidth = 0.0f;
    float drawHeight = 0.0f;

private:
    juce::Point<float> pixelOf (double x, double y) const noexcept;
    juce::Point<double> unitOf (const juce::MouseEvent& e) const noexcept;
    bool hoverIsValid() const noexcept;

    juce::Path curvePath;
    PaletteListenerRegistration paletteRegistration { sourceInfo, this };

    JUCE_DECLARE_NON_COPYABLE (RDrawableLFO)
};
