/*
 * Tests HorizontalModulableSlider and its HMSWName row on the real Parameters model, mostly
 * without a window. RowRig builds one row for a chosen parameter, blurWarp by default, and
 * registers the slider as a drop destination. The tests cover the row layout, the lines the slider
 * paints for its value, an edited amount and live modulation, its joining the TimerService, the
 * modulation dot and focus callback, texts and interval, and what slider and row let go of when
 * destroyed. The last test renders a held note through the processor so the audio thread drives
 * the live line.
 */
#include "engine/SampleTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/HorizontalModulableSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using quenloft_test::coloursAt;
using quenloft_test::renderComponent;

namespace
{
// One per-grain effect row on the real model, as a panel builds it.
struct RowRig
{
    // The parameter is picked by a plain function pointer, so any captureless lambda naming a
    // parameter of the model will do.
    explicit RowRig (QuenloftCore::MPF& (*pick) (Parameters&) = [] (Parameters& p) -> QuenloftCore::MPF& { return *p.blurWarp; },
                     juce::String name = "WARP")
        : parameter (pick (model())),
          slider (parameter, &model(), theme.source, manager, timer),
          row (slider, name, theme.source, &model())
    {
        manager.addDestinationListener (&slider);
    }

    Parameters& model() { return host->parameters; }
    // Counts every entry equal to the slider, so a double registration would show as 2.
    int countOnTimer() const { return (int) std::count (timer.components.begin(), timer.components.end(), &slider); }

    quenloft_test::ProcessorHarness host;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    QuenloftCore::MPF& parameter;
    HorizontalModulableSlider slider;
    HMSWName row;
};

// Composites above over below, the way the slider stacks its translucent lines on the track.
juce::Colour over (juce::Colour below, juce::Colour above) { return below.overlaidWith (above); }
} // namespace

TEST (HorizontalModulableSliderTest, RowLayoutForItsHeightsAndNames)
{
    struct Case
    {
        const char* name;
        int height;
        juce::Rectangle<int> label, slider, mark, dot;
        int lineY;
    };
    // The mark is the slider grown 8 px to each side and moved 4 px down, e.g. for height 30 a
    // slider at (0, 4, 60, 22) gives (-8, 8, 76, 26); the dot's x follows the length of the name.
    const Case cases[] = {
        { "WARP", 30, { -4, 4, 72, 10 }, { 0, 4, 60, 22 }, { -8, 8, 76, 26 }, { 41, 4, 6, 10 }, 17 },
        { "CUTOFF", 30, { -4, 4, 72, 10 }, { 0, 4, 60, 22 }, { -8, 8, 76, 26 }, { 55, 4, 6, 10 }, 17 },
        { "RES", 30, { -4, 4, 72, 10 }, { 0, 4, 60, 22 }, { -8, 8, 76, 26 }, { 30, 4, 6, 10 }, 17 },
        { "WARP", 20, { -4, 4, 72, 10 }, { 0, 4, 60, 16 }, { -8, 8, 76, 20 }, { 41, 4, 6, 10 }, 14 },
        { "WARP", 10, { -4, 4, 72, 6 }, { 0, -2, 60, 12 }, { -8, 2, 76, 16 }, { 41, 4, 6, 6 }, 12 },
    };
    for (const auto& c : cases)
    {
        // A fresh rig for each case, so no layout carries over between names and heights.
        RowRig rig ([] (Parameters& p) -> QuenloftCore::MPF& { return *p.blurWarp; }, c.name);
        rig.row.setSize (60, c.height);
        SCOPED_TRACE (juce::String (c.name) + " " + juce::String (c.height));
        EXPECT_EQ (rig.row.nameLabel.getBounds(), c.label);
        EXPECT_EQ (rig.slider.getBounds(), c.slider);
        EXPECT_EQ (rig.row.dropMark.getBounds(), c.mark);
        EXPECT_EQ (rig.row.modulationDot.getBounds(), c.dot);
        EXPECT_EQ (HorizontalModulableSlider::lineY (rig.slider.getHeight()), c.lineY);
        EXPECT_TRUE (rig.row.dropMark.compact);
        // The mark is the last child, so it paints over the label, slider and dot.
        EXPECT_EQ (rig.row.getIndexOfChildComponent (&rig.row.dropMark), rig.row.getNumChildComponents() - 1) << "mark in front";
        EXPECT_EQ (rig.row.nameLabel.getFont().getHeight(), 18.0f);
        EXPECT_EQ (rig.row.nameLabel.findColour (juce::Label::textColourId), rig.theme.source.colour (36));
    }
}

// Lines of a 60 x 16 slider at y 14 (pixel rows 13 and 14), value 0.5, dark theme.
TEST (HorizontalModulableSliderTest, TrackValueEditedAmountAndLiveLines)
{
    RowRig rig;
    auto& s = rig.theme.source;
    rig.slider.setBounds (0, 0, 60, 16);
    rig.parameter.setValueNotifyingHost (0.5f);

    const auto track = s.colour (0);
    const auto value = over (track, s.colour (2));
    // A fixed translucent white, independent of the theme.
    const auto edited = juce::Colour (0x8cffffff);
    const auto live = s.colour (31);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* what;
        bool routing, active, resting;
        float display;
        float editAmount; // < 0: no edited amount shown
        bool editBipolar;
        std::vector<quenloft_test::ColourProbe> probes;
    };
    // At value 0.5 the value line covers x 0 to 30 of 60: edited 0.75 unipolar adds 0.5 and covers
    // 30 to 60; bipolar 1.0 spans 0.5 ± 1 and is clipped at both ends; live 0.8 runs from 30 to
    // 48, so x 40 shows it and x 52 does not; NaN draws from 0 to 30.
    const std::vector<Case> cases = {
        { "plain", false, true, true, 0.0f, -1.0f, false, { { { 10, 13 }, value }, { { 45, 13 }, track }, { { 10, 12 }, {} }, { { 10, 15 }, {} } } },
        { "edited 0.75 unipolar: value..value+0.5", false, true, true, 0.0f, 0.75f, false,
          { { { 10, 13 }, value }, { { 45, 13 }, over (track, edited) }, { { 58, 14 }, over (track, edited) } } },
        { "edited 0.5: zero length", false, true, true, 0.0f, 0.5f, false, { { { 10, 13 }, value }, { { 45, 13 }, track } } },
        { "edited 1.0 bipolar: past both ends", false, true, true, 0.0f, 1.0f, true,
          { { { 0, 13 }, over (value, edited) }, { { 59, 13 }, over (track, edited) } } },
        { "live 0.8", true, true, false, 0.8f, -1.0f, false, { { { 10, 13 }, value }, { { 40, 13 }, over (track, live) }, { { 52, 13 }, track } } },
        { "live NaN counts as 0", true, true, false, nan, -1.0f, false, { { { 10, 13 }, over (value, live) }, { { 45, 13 }, track } } },
        { "resting: no live line", true, true, true, 0.8f, -1.0f, false, { { { 40, 13 }, track } } },
        { "inactive routing: no live line", true, false, false, 0.8f, -1.0f, false, { { { 40, 13 }, track } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Iterates over a copy, since removeModification changes the list being walked.
        for (const auto& m : std::vector<QuenloftCore::Mod> (rig.model().modMatrix.modifications.begin(), rig.model().modMatrix.modifications.end()))
            rig.model().modMatrix.removeModification (m.id);
        if (c.routing)
        {
            rig.model().addModification (1, rig.parameter.knobId);
            // back() is the routing just added, so only its active flag changes.
            rig.model().modMatrix.editActiveStateFromId (rig.model().modMatrix.modifications.back().id, c.active);
        }
        rig.parameter.resting = c.resting;
        rig.parameter.displayValue = c.display;
        // A negative amount in the case table selects clearRelativeArc, so each case starts
        // without the previous one's arc.
        if (c.editAmount >= 0.0f)
            rig.slider.showRelativeArcValue (c.editAmount, c.editBipolar);
        else
            rig.slider.clearRelativeArc();
        EXPECT_TRUE (coloursAt (renderComponent (rig.slider), c.probes, 4)); // two translucent layers round apart
    }
}

TEST (HorizontalModulableSliderTest, EditedAmountIsTwiceThePositionLessOne)
{
    RowRig rig;
    // The stored amount is 2a - 1: 0 gives -1, 0.5 gives 0, 0.75 gives 0.5.
    for (auto [a, r] : { std::pair { 0.0f, -1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f }, { 0.75f, 0.5f } })
    {
        rig.slider.showRelativeArcValue (a, true);
        EXPECT_TRUE (rig.slider.relativeArcShown);
        EXPECT_EQ (rig.slider.relativeArcAmount, r) << a;
    }
    rig.slider.clearRelativeArc();
    EXPECT_FALSE (rig.slider.relativeArcShown);
}

// The slider repaints at 60 Hz once its parameter has had a routing, and leaves the timer and the
// drag broadcast when it goes.
TEST (HorizontalModulableSliderTest, JoinsTheTimerOnceAndLeavesTimerAndBroadcastWhenDestroyed)
{
    RowRig rig;
    rig.slider.setBounds (0, 0, 60, 16);
    // A paint with no routing must not join the timer.
    renderComponent (rig.slider);
    EXPECT_EQ (rig.countOnTimer(), 0) << "no routings: no timer";

    rig.model().addModification (1, rig.parameter.knobId);
    renderComponent (rig.slider);
    // Two routed paints but one entry: joining happens only once.
    renderComponent (rig.slider);
    EXPECT_EQ (rig.countOnTimer(), 1) << "joins at the first routed paint, once";
    rig.model().modMatrix.removeModification (rig.model().modMatrix.modifications.back().id);
    renderComponent (rig.slider);
    EXPECT_EQ (rig.countOnTimer(), 1) << "stays after the routing goes";

    // Built while a routing exists: on the timer at once.
    rig.model().addModification (2, rig.parameter.knobId);
    {
        // Built while routing 2 exists, it joins the timer in its constructor, before any paint.
        HorizontalModulableSlider second (rig.parameter, &rig.model(), rig.theme.source, rig.manager, rig.timer);
        rig.manager.addDestinationListener (&second);
        EXPECT_EQ (std::count (rig.timer.components.begin(), rig.timer.components.end(), &second), 1);
    }
    // The second slider removed itself from the timer and from the manager when its scope ended,
    // without a removeDestinationListener call.
    EXPECT_EQ (rig.timer.components, std::vector<juce::Component*> { &rig.slider });
    EXPECT_EQ (rig.manager.destinations, std::vector<DestinationListener*> { &rig.slider });
}

TEST (HorizontalModulableSliderTest, DotFollowsTheRoutingsAndThePopupFocus)
{
    RowRig rig;
    rig.row.setSize (60, 30);
    auto& dot = rig.row.modulationDot;
    EXPECT_FALSE (dot.isVisible());

    rig.model().addModification (3, rig.parameter.knobId);
    EXPECT_TRUE (dot.isVisible());
    EXPECT_FALSE (dot.greyedOut);
    rig.parameter.setValueNotifyingHost (0.4f);
    quenloft_test::saveSnapshot (renderComponent (rig.row, juce::Colour (0xff222326), 4.0f), "slider-row-warp");
    // Deactivating the only routing keeps the dot but greys it.
    rig.model().modMatrix.editActiveStateFromId (rig.model().modMatrix.modifications.back().id, false);
    EXPECT_TRUE (dot.greyedOut);

    int dragEnds = 0;
    // mpc_focus dims the dot and keeps the callback, which stoppedDragging then calls.
    rig.slider.mpc_focus ([&] { ++dragEnds; });
    EXPECT_TRUE (dot.dimmed);
    rig.slider.stoppedDragging();
    EXPECT_EQ (dragEnds, 1);
    rig.slider.mpc_unfocus();
    EXPECT_FALSE (dot.dimmed);
    // After mpc_unfocus the callback is gone, so this stoppedDragging must not count.
    rig.slider.stoppedDragging();
    EXPECT_EQ (dragEnds, 1) << "callback dropped on unfocus";

    rig.model().modMatrix.removeModification (rig.model().modMatrix.modifications.back().id);
    EXPECT_FALSE (dot.isVisible());
}

TEST (HorizontalModulableSliderTest, TextsIdAndScalingStep)
{
    RowRig rig;
    rig.parameter.setValueNotifyingHost (0.3f);
    EXPECT_EQ (rig.slider.getTooltipText(), rig.parameter.getHostText());
    // The fixed help text for the blurWarp parameter.
    EXPECT_EQ (rig.slider.getEducationalTooltipText(), "Add downwards pitch modulation to the feedback path");
    EXPECT_EQ (rig.slider.getKnobID(), rig.parameter.knobId);
    EXPECT_TRUE (rig.slider.tooltipAbove);

    // An interval of 0.25 snaps 0.6 to 0.5; an interval of 0 leaves the value unsnapped.
    rig.slider.setNewScalingOptionInfo (0.25f, true);
    EXPECT_EQ (rig.slider.getInterval(), 0.25);
    rig.slider.setValue (0.6);
    EXPECT_EQ (rig.slider.getValue(), 0.5);
    rig.slider.setNewScalingOptionInfo (0.0f, false);
    rig.slider.setValue (0.6);
    EXPECT_DOUBLE_EQ (rig.slider.getValue(), 0.6);
}

// A slider outliving its row no longer reaches the row's mark or dot.
TEST (HorizontalModulableSliderTest, RowLetsGoOfTheSliderWhenDestroyed)
{
    RowRig rig;
    {
        // A second row wraps the rig's slider and is destroyed at once, while the rig's own row
        // stays.
        HMSWName second (rig.slider, "WARP", rig.theme.source, &rig.model());
    }
    EXPECT_EQ (rig.slider.dropMark, nullptr);
    EXPECT_FALSE ((bool) rig.slider.focusNotifier);
    // Both calls would reach the destroyed row's mark or focus callback if the slider still held
    // them; they must do nothing.
    rig.slider.dragging (1, {});
    rig.slider.mpc_focus ({});
    auto& listeners = rig.model().modMatrix.knobListeners[rig.parameter.knobId];
    // The destroyed row removed its knob listener, leaving just the rig's row on that knob.
    EXPECT_EQ (std::count (listeners.begin(), listeners.end(), &rig.row), 1);
    EXPECT_EQ (listeners.size(), 1u);
}

// The audio thread's display value and resting flag drive the live line: it shows while a held
// note evaluates the parameter and goes when the voices have fallen silent.
TEST (HorizontalModulableSliderTest, LiveLineFollowsARenderingNote)
{
    quenloft_test::ProcessorHarness host (44100.0, 512);
    // One second of sine in slot 0, so a note-on produces voices that evaluate the parameter.
    host.loadAudio (0, quenloft_test::makeSine (2, 44100, 44100.0, 440.0), 44100);
    auto& model = host->parameters;
    auto& warp = *model.blurWarp;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    HorizontalModulableSlider slider (warp, &model, theme.source, manager, timer);
    slider.setBounds (0, 0, 60, 16);
    warp.setValueNotifyingHost (0.5f);
    model.addModification (1, warp.knobId);

    const auto live = theme.source.colour (31);
    const auto liveShare = [&] { return quenloft_test::fractionOfPixelsNear (renderComponent (slider), { 0, 13, 60, 2 }, live, 8); };
    // Before any note the parameter rests, so no pixel in the two line rows has the live colour.
    EXPECT_EQ (liveShare(), 0.0) << "at rest";

    host.render (512, quenloft_test::midiOf ({ quenloft_test::on (60) }));
    // Wait for the modulator to swing far enough from the value for a visible line.
    for (int block = 0; block < 200 && std::abs (warp.displayValue.load() - 0.5f) * 60.0f < 6.0f; ++block)
        host.render (512);
    ASSERT_FALSE (warp.resting.load());
    const auto m = warp.displayValue.load();
    // At least 3 px away, or the live line might be too short to detect.
    ASSERT_GE (std::abs (m - 0.5f) * 60.0f, 3.0f) << "the routing moves the display value " << m;
    EXPECT_GT (liveShare(), 0.0) << "display value " << m;

    // Four seconds after the note-off, long enough for the voices to fall silent and the parameter
    // to rest again.
    host.render (44100 * 4, quenloft_test::midiOf ({ quenloft_test::off (60) }));
    ASSERT_TRUE (warp.resting.load());
    EXPECT_EQ (liveShare(), 0.0) << "silent again";
}
