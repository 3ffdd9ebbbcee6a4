/*
 * Tests EnvelopeFormula, a four-point attack, decay, sustain and release curve bound to seven
 * float parameters through four EnvelopeAttachment and three EnvelopeTensionAttachment objects. A
 * parameter change reaches the curve only when the message queue is drained, and it updates the
 * point and the knob callback together. A drag on the curve writes the matching parameters inside
 * one host gesture, and the attachment ignores its own write, so the dragged double-precision
 * value stays in place. EnvelopeRig builds the parameters, the curve and the attachments in that
 * order. HostRecorder logs what a host listener would receive.
 */
#include "params/EnvelopeAttachment.h"
#include "params/EnvelopeFormula.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Width on the x axis of a stage whose parameter is 1: the tests expect attack at 1 to put point 1
// at exactly x = W, and a drag to clamp a stage to this width.
constexpr double W = 0.33;

// Stage length as a fraction of the longest stage, for a normalised parameter value.
double stageFactor (float v)
{
    // The double-to-float-to-double round trip mirrors the single-precision factor, so
    // EXPECT_DOUBLE_EQ can match exactly. For v = 0.25, v^(1/8) = 2^-0.25 ≈ 0.8409, giving 2^(13 ×
    // -0.159) ≈ 0.2384. For v = 0 the factor is 2^-13, not zero.
    return static_cast<double> (static_cast<float> (std::pow (2.0, 13.0 * (std::pow (static_cast<double> (v), 1.0 / 8.0) - 1.0))));
}

// Runs the pending message-thread callbacks, which is where the attachments apply parameter
// changes to the curve and the knobs.
void runMessages()
{
    ASSERT_TRUE (quenloft_test::drainMessages());
}

// Records what the host would hear from a parameter.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and unregisters on destruction, so events are captured only while
    // the recorder exists.
    explicit HostRecorder (juce::AudioParameterFloat& p) : parameter (p) { parameter.addListener (this); }
    ~HostRecorder() override { parameter.removeListener (this); }

    // Formats the value with std::to_string, so the tests must build their expected strings the
    // same way to compare them.
    void parameterValueChanged (int, float v) override { events.push_back ("value " + std::to_string (v)); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? "begin" : "end"); }

    juce::AudioParameterFloat& parameter;
    std::vector<std::string> events;
};

// An envelope panel without its components: the processor's parameters, the curve, the seven
// attachments and the knob positions they set.
struct EnvelopeRig : juce::AudioProcessor
{
    EnvelopeRig()
    {
        // The order fixes the indices used throughout: 0 to 3 are the stage parameters, 4 to 6 are
        // the tensions of segments 1 to 3.
        const char* names[] = { "attack", "decay", "sustain", "release", "attack tension", "decay tension", "release tension" };
        const float defaults[] = { 0.25f, 0.5f, 0.25f, 0.0f, 0.84f, 0.84f, 0.84f };
        for (int i = 0; i < 7; ++i)
        {
            auto* p = new juce::AudioParameterFloat (juce::ParameterID { names[i], 1 }, names[i],
                                                    juce::NormalisableRange<float> (0.0f, 1.0f), defaults[i]);
            addParameter (p);
            params.push_back (p);
        }

        // Stage attachment i drives point i + 1. Its callbacks store the knob position and count
        // curve changes, which lets the tests see what a panel would show.
        for (int i = 0; i < 4; ++i)
        {
            stages.push_back (std::make_unique<EnvelopeAttachment> (*params[static_cast<size_t> (i)], formula, i));
            stages.back()->onSliderValue = [this, i] (float v) { knobs[i] = v; };
            stages.back()->onCurveChanged = [this] { ++repaints; };
        }
        for (int i = 0; i < 3; ++i)
            tensions.push_back (std::make_unique<EnvelopeTensionAttachment> (*params[static_cast<size_t> (4 + i)], formula, i));
    }

    ~EnvelopeRig() override
    {
        // Destroys the attachments first, while the curve and the parameters they are registered
        // with still exist.
        tensions.clear();
        stages.clear();
    }

    juce::AudioParameterFloat& param (int i) { return *params[static_cast<size_t> (i)]; }
    const FormulaPoint& point (int i) const { return formula.getPoints()[static_cast<size_t> (i)]; }

    const juce::String getName() const override { return "rig"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    std::vector<juce::AudioParameterFloat*> params;
    EnvelopeFormula formula;
    std::vector<std::unique_ptr<EnvelopeAttachment>> stages;
    std::vector<std::unique_ptr<EnvelopeTensionAttachment>> tensions;
    // The -1 values show that no knob callback has run yet. Every real knob value lies between 0
    // and 1.
    float knobs[4] = { -1.0f, -1.0f, -1.0f, -1.0f };
    int repaints = 0;
};

// Checks that each segment's control point blends its two end points by the segment's tension. It
// also checks that the handle's x is the 1/8, 3/4, 1/8 weighted sum of the previous x, the control
// x and the point's x.
void expectDerived (const EnvelopeFormula& f)
{
    for (size_t i = 1; i < f.getPoints().size(); ++i)
    {
        const auto& p = f.getPoints()[i - 1];
        const auto& q = f.getPoints()[i];
        const auto t = q.tension;
        EXPECT_DOUBLE_EQ (q.control.x, p.x * t + q.x * (1.0 - t)) << "segment " << i;
        EXPECT_DOUBLE_EQ (q.control.y, p.y * (1.0 - t) + q.y * t) << "segment " << i;
        EXPECT_DOUBLE_EQ (q.handle.x, 0.125 * p.x + 0.75 * q.control.x + 0.125 * q.x) << "segment " << i;
    }
}
} // namespace

TEST (EnvelopeFormula, KeepsItsFourPoints)
{
    EnvelopeFormula f;
    // The default curve before any attachment sets it: a zero-width attack up to 1, then points at
    // x 0.1 and 0.2.
    const double xs[] = { 0.0, 0.0, 0.1, 0.2 };
    const double ys[] = { 0.0, 1.0, 0.5, 0.0 };
    ASSERT_EQ (f.getPoints().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (f.getPoints()[i].x, xs[i]);
        EXPECT_EQ (f.getPoints()[i].y, ys[i]);
        EXPECT_EQ (f.getPoints()[i].tension, 0.84);
    }
    expectDerived (f);

    // A double click on empty space adds nothing and grabs nothing.
    EXPECT_EQ (f.addPoint (0.05, 0.5, 0.5), -1);
    f.removePoint (2);
    f.resetTension (2);
    EXPECT_EQ (f.movePoint (0, 0.3, 0.3, false), juce::Point<double>());
    EXPECT_EQ (f.movePoint (0, 0.3, 0.3, true), juce::Point<double>());
    ASSERT_EQ (f.getPoints().size(), 4u);
    EXPECT_EQ (f.getPoints()[0].x, 0.0);
    EXPECT_EQ (f.getPoints()[0].y, 0.0);
    EXPECT_EQ (f.getPoints()[2].tension, 0.84);

    // A restored curve of two points leaves the stage edits harmless.
    f.setToJSON (juce::JSON::parse ("{}"));
    EXPECT_EQ (f.movePoint (3, 0.5, 0.5, false), juce::Point<double>());
    f.applyStageValue (1, 0.5f);
    f.applySegmentTension (2, 0.5f);
    EXPECT_EQ (f.getPoints().size(), 2u);
}

TEST (EnvelopeFormula, AttachmentsBringTheCurveToTheParameters)
{
    EnvelopeRig rig;
    // The attachments register themselves with the curve when constructed, so the rig's four and
    // three appear in these lists.
    EXPECT_EQ (rig.formula.attachments.size(), 4u);
    EXPECT_EQ (rig.formula.tensionAttachments.size(), 3u);
    runMessages();

    // Points follow the parameters cumulatively. For example, attack 0.25 gives x1 ≈ 0.2384 × W,
    // and decay 0.5 adds 0.4734 × W ≈ 0.15621.
    const auto x1 = W * stageFactor (0.25f);
    const auto x2 = x1 + W * stageFactor (0.5f);
    EXPECT_NEAR (x1, 0.23843 * W, 1e-6);
    EXPECT_NEAR (x2 - x1, 0.15621, 1e-5);
    EXPECT_DOUBLE_EQ (rig.point (1).x, x1);
    EXPECT_DOUBLE_EQ (rig.point (2).x, x2);
    EXPECT_EQ (rig.point (2).y, 0.25);
    // Release 0 still gives W × 2^-13 ≈ 0.0000403 of width.
    EXPECT_NEAR (rig.point (3).x - rig.point (2).x, 0.0000403, 1e-7);   // release 0 is not zero width
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ (rig.point (i).tension, static_cast<double> (0.84f));
    expectDerived (rig.formula);

    const float knobs[] = { 0.25f, 0.5f, 0.25f, 0.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rig.knobs[i], knobs[i]);
    EXPECT_GT (rig.repaints, 0);
}

TEST (EnvelopeFormula, PointDragMovesTheTailAndWritesTheStages)
{
    EnvelopeRig rig;
    runMessages();
    HostRecorder host (rig.param (0));

    const auto x1 = rig.point (1).x;
    const auto x2 = rig.point (2).x;
    const auto x3 = rig.point (3).x;

    // Dragging the attack point shifts the decay and release points by the same amount. The
    // returned position has y fixed at 1.
    const auto moved = rig.formula.movePoint (1, x1 + 0.05, 0.3, false);
    EXPECT_EQ (moved, juce::Point<double> (x1 + 0.05, 1.0));   // the attack peak stays at height 1
    EXPECT_NEAR (rig.point (2).x, x2 + 0.05, 1e-12);
    EXPECT_NEAR (rig.point (3).x, x3 + 0.05, 1e-12);
    expectDerived (rig.formula);

    // Each width parameter gets the value whose stage length is the dragged width.
    const double widths[] = { x1 + 0.05, rig.point (2).x - rig.point (1).x, 0.0, rig.point (3).x - rig.point (2).x };
    for (int i : { 0, 1, 3 })
        EXPECT_NEAR (stageFactor (rig.param (i).get()) * W, widths[i], 1e-7) << "stage " << i;
    EXPECT_EQ (rig.param (2).get(), 0.25f);
    float stages[4];
    for (int i = 0; i < 4; ++i)
        stages[i] = rig.param (i).get();

    // The host hears a whole gesture; the attachment hears nothing of its own change, so the
    // point is not pulled back through the parameter's exponential scale.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value " + std::to_string (stages[0]), "end" }));
    // Draining the messages must not move the point back or change the knobs: the drag already
    // reported its own values.
    runMessages();
    EXPECT_EQ (rig.point (1).x, x1 + 0.05);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rig.knobs[i], stages[i]) << "knob " << i;
}

TEST (EnvelopeFormula, PointDragLimits)
{
    EnvelopeRig rig;
    runMessages();

    // Clamped to W, which writes attack 1. Dragging before point 0 gives width 0 and attack 0,
    // even though stageFactor (0) is not zero.
    EXPECT_EQ (rig.formula.movePoint (1, 0.9, 0.5, false).x, W);       // at most one stage length
    EXPECT_EQ (rig.param (0).get(), 1.0f);
    EXPECT_EQ (rig.formula.movePoint (1, -0.2, 0.5, false).x, 0.0);    // not before point 0
    EXPECT_EQ (rig.param (0).get(), 0.0f);
    EXPECT_EQ (rig.formula.movePoint (1, 0.165, 0.5, false).x, 0.165);
    // A width of W / 2 needs 13 (v^(1/8) - 1) = -1, so v = (12/13)^8.
    EXPECT_NEAR (rig.param (0).get(), std::pow (12.0 / 13.0, 8.0), 1e-6);   // half the stage length

    const auto x2 = rig.point (2).x;
    // The sustain point keeps its x and has y clamped to 0..1. Its height becomes the sustain
    // parameter.
    EXPECT_EQ (rig.formula.movePoint (2, x2, 1.4, false), juce::Point<double> (x2, 1.0));
    EXPECT_EQ (rig.param (2).get(), 1.0f);
    EXPECT_EQ (rig.formula.movePoint (2, x2, -0.3, false).y, 0.0);
    // The release point stops at one stage width past point 2, and its y is held at 0.
    EXPECT_EQ (rig.formula.movePoint (3, 2.0, 0.8, false), juce::Point<double> (x2 + W, 0.0));
    EXPECT_NEAR (rig.param (3).get(), 1.0f, 1e-6);
}

// A dropped point keeps its place when its value comes back from the parameter, as after a
// reload, an undo or a learned controller: the drag wrote the value of the dropped width.
TEST (EnvelopeFormula, ADroppedPointKeepsItsPlaceWhenItsValueComesBack)
{
    struct Case
    {
        int point;
        double width; // the dropped stage's length, from the point before it
        double height;
    };
    // Covers short, half-length and near-full widths for each draggable point. The heights are
    // forced to 1 for point 1 and to 0 for point 3.
    const Case cases[] = { { 1, 0.165, 1.0 }, { 1, 0.01, 1.0 }, { 1, 0.32, 1.0 }, { 2, 0.0515, 0.4 },
                           { 2, 0.3, 0.9 },   { 3, 0.002, 0.0 }, { 3, 0.2, 0.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("point " + std::to_string (c.point) + " width " + std::to_string (c.width));
        EnvelopeRig rig;
        runMessages();
        // Widths are measured from the previous point, so each case drags to that point's x plus
        // the width.
        const auto from = rig.point (c.point - 1).x;
        rig.formula.movePoint (c.point, from + c.width, c.height, false);
        runMessages();
        std::vector<juce::Point<double>> dropped;
        for (int i = 0; i < 4; ++i)
            dropped.push_back ({ rig.point (i).x, rig.point (i).y });

        // Every stage value arrives again from the parameters, as a reload brings them.
        for (int i = 0; i < 4; ++i)
            rig.param (i).setValueNotifyingHost (rig.param (i).get());
        runMessages();
        for (int i = 1; i < 4; ++i)
        {
            EXPECT_NEAR (rig.point (i).x, dropped[(size_t) i].x, 1e-6) << "point " << i;
            EXPECT_NEAR (rig.point (i).y, dropped[(size_t) i].y, 1e-6) << "point " << i;
        }
    }
}

TEST (EnvelopeFormula, TensionDragWritesTheTensionParameter)
{
    EnvelopeRig rig;
    runMessages();
    HostRecorder host (rig.param (5));

    struct Case { int index; double expected; };
    // The pointer rises 0.2 above the click at y 0.5. That raises the tension of the rising attack
    // to 0.7 and lowers the falling segments' tensions to 0.3.
    const Case cases[] = { { 1, 0.7 }, { 2, 0.3 }, { 3, 0.3 } };   // pulling up: attack rises, the others fall
    for (const auto& c : cases)
    {
        // Each drag needs a fresh click point and a stashed start tension, because the new tension
        // is the stashed one offset by the pointer's vertical travel.
        rig.formula.setLastClickPoint (0.2, 0.5);
        rig.formula.stashTension (0.5f);
        EXPECT_EQ (rig.formula.movePoint (c.index, 0.0, 0.7, true), juce::Point<double>());
        EXPECT_NEAR (rig.point (c.index).tension, c.expected, 1e-12);
        EXPECT_EQ (rig.param (3 + c.index).get(), static_cast<float> (rig.point (c.index).tension));
    }
    expectDerived (rig.formula);
    // Only the decay tension, param (5), is recorded. Its single drag gives begin, one value and
    // end.
    EXPECT_EQ (host.events.size(), 3u);
    EXPECT_EQ (host.events.front(), "begin");

    // No echo: the double-precision tension survives instead of the parameter's float.
    const auto attackTension = rig.point (1).tension;
    runMessages();
    EXPECT_EQ (rig.point (1).tension, attackTension);

    rig.formula.stashTension (0.9f);
    // Pulling far down on a falling segment raises its tension, and the result clamps at 1.
    rig.formula.movePoint (2, 0.0, -3.0, true);
    EXPECT_EQ (rig.point (2).tension, 1.0);
}

TEST (EnvelopeFormula, ParameterChangedElsewhereMovesItsPoint)
{
    EnvelopeRig rig;
    runMessages();
    const auto x1 = rig.point (1).x;

    // Both changes are queued. Only the value present when the messages run is applied, so decay
    // ends at 0.5 and point 2 lands where it started.
    rig.param (1).setValueNotifyingHost (0.9f);
    rig.param (1).setValueNotifyingHost (0.5f);   // the last change wins
    rig.param (2).setValueNotifyingHost (0.75f);
    // A change from another thread must also be deferred to the message thread.
    std::thread audio ([&] { rig.param (4).setValueNotifyingHost (0.25f); });   // a learned controller
    audio.join();

    EXPECT_EQ (rig.point (2).y, 0.25);   // nothing moves before the message thread runs
    runMessages();

    EXPECT_EQ (rig.point (1).x, x1);
    // Decay 0.5 gives a width of 0.47337 × W, the same width the rig starts with.
    EXPECT_NEAR (rig.point (2).x - x1, 0.47337 * W, 2e-6);
    EXPECT_EQ (rig.point (2).y, 0.75);
    EXPECT_EQ (rig.point (1).tension, 0.25);
    EXPECT_EQ (rig.knobs[1], 0.5f);
    EXPECT_EQ (rig.knobs[2], 0.75f);
    expectDerived (rig.formula);

    // The release keeps its length when the attack moves the tail.
    const auto release = rig.point (3).x - rig.point (2).x;
    // Attack 1 moves point 1 to W and shifts the later points without resizing the release.
    rig.param (0).setValueNotifyingHost (1.0f);
    runMessages();
    EXPECT_DOUBLE_EQ (rig.point (1).x, W);
    EXPECT_NEAR (rig.point (3).x - rig.point (2).x, release, 1e-12);
}

TEST (EnvelopeFormula, DestroyedAttachmentDropsItsUpdates)
{
    EnvelopeRig rig;
    runMessages();
    const auto y2 = rig.point (2).y;

    {
        // A second attachment on the sustain parameter registers itself, taking the count from
        // four to five.
        EnvelopeAttachment extra (rig.param (2), rig.formula, 2);
        EXPECT_EQ (rig.formula.attachments.size(), 5u);
        // Removing the rig's own sustain attachment before the change means no remaining
        // attachment but extra hears it.
        rig.stages[2].reset();
        EXPECT_EQ (rig.formula.attachments.size(), 4u);
        // The change is queued while extra exists. After extra is destroyed, the queued update
        // must be dropped, leaving the sustain point and knob at 0.25.
        rig.param (2).setValueNotifyingHost (0.9f);
    }
    EXPECT_EQ (rig.formula.attachments.size(), 3u);
    runMessages();
    EXPECT_EQ (rig.point (2).y, y2);
    EXPECT_EQ (rig.knobs[2], 0.25f);
}
