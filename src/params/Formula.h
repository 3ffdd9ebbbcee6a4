#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <vector>

// One breakpoint of a curve. `control` and `handle` belong to the segment that ends at this point
// and are re-derived by the curve whenever the point or its neighbour moves.
struct FormulaPoint
{
    double x = 0.0;
    double y = 0.0;
    double tension = 0.5;               // bend of the segment ending here; 0.5 is straight
    juce::Point<double> control;        // inner control point of that segment
    juce::Point<double> handle;         // where the editor draws and grabs the segment's bend
};

// A curve on the unit square made of breakpoints joined by bent segments. It remaps modulator
// values and draws the LFO cycles.
//
// Threads: the points are edited on the message thread (editor, state restore) while the audio
// thread evaluates the curve. Every edit works on the message thread's own list and then
// publishes an immutable copy through an atomic pointer; readers register themselves in a counter
// for the short time they look at a copy, and a replaced copy is freed only once the message
// thread has seen no reader after the swap. Readers therefore never lock, allocate or wait.
class Formula
{
public:
    // Upper bound on breakpoints between the two ends: keeps the audio thread's linear search
    // short, and a curve the editor can build always survives a save and reload.
    static constexpr int maxMiddlePoints = 128;

    Formula();
    virtual ~Formula();

    virtual juce::Point<double> movePoint (int index, double x, double y, bool tensionDrag);
    virtual void setLastClickPoint (double x, double y);
    virtual void stashTension (float tension);
    virtual int addPoint (double x, double y, double tension);
    virtual void removePoint (int index);
    virtual void resetTension (int index);

    // Height of the curve at x (limited to 0..1). With record set, the position is first stored for
    // the editor's marker. Safe on any thread; allocates nothing.
    float calculatePoint (float x, bool record) const noexcept;

    juce::var toJSON() const;
    void setToJSON (const juce::var& json);

    // Stores a displayed position for the editor, as a recording evaluation does. Any thread.
    void recordPosition (float x) const noexcept;

    // The editable point list. Message thread only; other threads read through PointsReader.
    const std::vector<FormulaPoint>& getPoints() const noexcept { return points; }

    // Gives any thread a consistent view of the published points for as long as it lives. Keep it
    // short: a replaced list can't be freed while any reader is open.
    class PointsReader
    {
    public:
        explicit PointsReader (const Formula& formula) noexcept;
        ~PointsReader();

        const std::vector<FormulaPoint>& points() const noexcept { return view; }

        PointsReader (const PointsReader&) = delete;
        PointsReader& operator= (const PointsReader&) = delete;

    private:
        const Formula& owner;
        const std::vector<FormulaPoint>& view;
    };

    // Written by the display voice's evaluations on the audio thread, read (and the count cleared)
    // by the editor. Relaxed access is enough: a lost increment only delays a repaint.
    mutable std::atomic<float> lastX { 0.0f };
    mutable std::atomic<int> evalCount { 0 };

protected:
    // Recomputes control and handle of the segment ending at point index (index 1 and later).
    void deriveSegment (int index) noexcept;

    // Makes the current point list visible to readers. Called after every edit.
    void publish();

    std::vector<FormulaPoint> points;
    double lastClickY = 0.5;
    double stashedTension = 0.5;

private:
    struct Snapshot
    {
        std::vector<FormulaPoint> points;
    };

    const std::vector<FormulaPoint>& beginRead() const noexcept;
    void endRead() const noexcept;

    std::unique_ptr<const Snapshot> live;
    std::vector<std::unique_ptr<const Snapshot>> retired;
    std::atomic<const Snapshot*> published { nullptr };
    mutable std::atomic<int> activeReaders { 0 };
    bool holdPublishing = false;

    JUCE_DECLARE_NON_COPYABLE (Formula)
};
