/*
 * Tests the vertical morph slider bound to the processor's morph parameter under knob id 17. It
 * covers layout, binding, morph-type steps, the amount bar, thumb and ring drawing, timer and
 * registration bookkeeping, focus and the live bar. Values run from bottom to top, so ends
 * returned in track order are turned into values by taking 1 minus them. MorphRig builds the
 * slider after the harness, theme, timer and drag manager it needs. The live test renders notes so
 * that the audio thread's display value and resting flag drive the drawing.
 */
#include "engine/SampleTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RMorphSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// The morph slider on the processor's own morph parameter, as the editor content builds it.
struct MorphRig
{
    MorphRig() { slider->setBounds (0, 0, 90, 294); }

    Parameters& model() { return host->parameters; }
    QuenloftCore::MPF& morph() { return *host->host.set.morph; }
    std::unique_ptr<RMorphSlider> make()
    {
        return std::make_unique<RMorphSlider> (&model(), theme.source, timer, manager, 17, morph(), "morph", 0.5f);
    }
    // Counts entries, because the timer's list keeps duplicates.
    long timerEntries() { return std::count (timer.components.begin(), timer.components.end(), slider.get()); }
    juce::Image render() { return quenloft_test::renderComponent (*slider); }

    quenloft_test::ProcessorHarness host;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    std::unique_ptr<RMorphSlider> slider = make();
};
} // namespace

TEST (RMorphSliderTest, LayoutFollowsTheWidthAndKeepsTheTrackCentred)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> caption, dot, track, combo;
    };
    // A height of 278 lays out exactly like 294. The caption spans the width less 16 from x 8, the
    // dot is 20 wide at 28 from the right, and the combo spans the width less 8 from x 4. The
    // track is centred: 72 wide at x (90 - 72) / 2 = 9, still 72 wide at width 80 so x = 4, and 73
    // wide at width 91.
    const Case cases[] = {
        { 90, 294, { 8, 16, 74, 12 }, { 62, 16, 20, 12 }, { 9, 38, 72, 212 }, { 4, 258, 82, 20 } },
        { 90, 278, { 8, 16, 74, 12 }, { 62, 16, 20, 12 }, { 9, 38, 72, 212 }, { 4, 258, 82, 20 } },
        { 80, 294, { 8, 16, 64, 12 }, { 52, 16, 20, 12 }, { 4, 38, 72, 212 }, { 4, 258, 72, 20 } },
        { 91, 294, { 8, 16, 75, 12 }, { 63, 16, 20, 12 }, { 9, 38, 73, 212 }, { 4, 258, 83, 20 } },
    };
    MorphRig rig;
    auto& s = *rig.slider;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        s.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (s.captionArea, c.caption);
        EXPECT_EQ (s.modulationDot.getBounds(), c.dot);
        EXPECT_EQ (s.trackArea, c.track);
        EXPECT_EQ (s.scalingCombo.getBounds(), c.combo);
        EXPECT_EQ (s.cornerOverlay.getBounds(), s.getLocalBounds());
    }
}

TEST (RMorphSliderTest, ConstructionBindsTheMorphParameterAndSetsTheClientFlags)
{
    MorphRig rig;
    // The parameter is set after construction, so the slider must read the parameter's current
    // 0.3.
    rig.morph().setValueNotifyingHost (0.3f);
    auto& s = *rig.slider;
    EXPECT_NEAR (s.getValue(), 0.3, 1e-6);
    EXPECT_EQ (s.getKnobID(), 17);
    EXPECT_TRUE (s.popupOffset);
    EXPECT_EQ (s.getEducationalTooltipText(), "Vary between sample 1 and 2 according to the morph type");
    EXPECT_EQ (s.scalingCombo.layoutMode, 2);
    EXPECT_TRUE (s.trackImage.isValid());
    // The track image has a fixed 1100 x 2400 size, independent of the component's bounds.
    EXPECT_EQ (s.trackImage.getBounds(), juce::Rectangle<int> (0, 0, 1100, 2400));
    EXPECT_TRUE (s.thumbImage.isValid());
    EXPECT_FALSE (s.modulationDot.isVisible());
    EXPECT_EQ (std::count (rig.manager.destinations.begin(), rig.manager.destinations.end(), &s), 1);

    // The notification is synchronous, so the parameter is written before the next line reads it.
    s.setValue (0.8, juce::sendNotificationSync);
    EXPECT_NEAR (static_cast<juce::AudioProcessorParameter&> (rig.morph()).getValue(), 0.8f, 1e-6f) << "the slider writes the parameter";
}

// The step follows the selected morph type; the stored value stays where it was.
TEST (RMorphSliderTest, MorphTypesSetTheStepWithoutTouchingTheStoredValue)
{
    struct Case
    {
        const char* option;
        double interval;
        double shown; // of a stored 0.3
    };
    // Stepped types snap the shown value to the nearest step. 4-bit steps by 1/16, and 0.3 × 16 =
    // 4.8 rounds to 5, giving 0.3125. 8-bit steps by 1/256, and 0.3 × 256 = 76.8 rounds to 77,
    // giving 77/256. The other types are continuous.
    const Case cases[] = {
        { "4-bit", 0.0625, 0.3125 },
        { "8-bit", 1.0 / 256.0, 77.0 / 256.0 },
        { "x-fade", 0.0, 0.3 },
        { "follow 1", 0.0, 0.3 },
        { "weave", 0.0, 0.3 },
        { "random", 0.0, 0.3 },
        { "bi follow", 0.0, 0.3 },
    };
    MorphRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.option);
        // Each case restarts from x-fade with a zero step and a stored 0.3, so no step from an
        // earlier case carries over.
        ASSERT_TRUE (quenloft_test::ProcessorHarness::selectOption (rig.morph(), "x-fade"));
        rig.slider->setNewScalingOptionInfo (0.0f, false);
        rig.morph().setValueNotifyingHost (0.3f);
        rig.slider->setValue (0.3, juce::dontSendNotification);
        ASSERT_TRUE (quenloft_test::ProcessorHarness::selectOption (rig.morph(), c.option));
        // The arguments are ignored: the step comes from the parameter.
        rig.slider->setNewScalingOptionInfo (0.5f, true);
        EXPECT_DOUBLE_EQ (rig.slider->getInterval(), c.interval);
        EXPECT_NEAR (rig.slider->getValue(), c.shown, 1e-6);
        EXPECT_NEAR (static_cast<juce::AudioProcessorParameter&> (rig.morph()).getValue(), 0.3f, 1e-6f) << "stored value unchanged";
    }
}

// Bar ends as values (1 at the top of the track).
TEST (RMorphSliderTest, AmountBarExtents)
{
    struct Case
    {
        double value;
        float amount;
        bool bipolar;
        float low, high;
    };
    // A unipolar bar runs from the value by twice amount - 0.5. So 0.75 at 0.4 adds 0.5 for
    // 0.4..0.9, and 0.25 subtracts 0.5 and clips at 0. A bipolar bar spreads that offset to both
    // sides, so 0.7 and 0.3 both give 0.1..0.9, and 0 at 0.2 covers the whole track.
    const Case cases[] = {
        { 0.4, 0.75f, false, 0.4f, 0.9f },
        { 0.4, 0.25f, false, 0.0f, 0.4f },
        { 0.5, 0.7f, true, 0.1f, 0.9f },
        { 0.5, 0.3f, true, 0.1f, 0.9f },
        { 0.9, 1.0f, false, 0.9f, 1.0f },
        { 0.2, 0.0f, true, 0.0f, 1.0f },
        { 0.6, 0.5f, false, 0.6f, 0.6f },
    };
    MorphRig rig;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value) + " " + juce::String (c.amount) + (c.bipolar ? " bipolar" : ""));
        rig.slider->setValue (c.value, juce::dontSendNotification);
        rig.slider->showRelativeArcValue (c.amount, c.bipolar);
        const auto ends = rig.slider->relativeAmountEnds();
        // relativeAmountEnds returns the ends in track order, top first, so its end gives the low
        // value and its start the high one.
        EXPECT_NEAR (1.0f - ends.getEnd(), c.low, 1e-5f);
        EXPECT_NEAR (1.0f - ends.getStart(), c.high, 1e-5f);
    }
}

TEST (RMorphSliderTest, ThumbAmountBarAndDropRingAreDrawnWhereExpected)
{
    MorphRig rig;
    auto& s = *rig.slider;
    const auto& theme = rig.theme.source;
    // The axis lies at the track's x 9 plus half of its 72 px width.
    const int cx = 9 + 36;
    EXPECT_FLOAT_EQ (s.axisX(), 45.0f);

    for (auto [value, thumbY] : { std::pair { 1.0, 74 }, std::pair { 0.0, 214 } })
    {
        SCOPED_TRACE (value);
        s.setValue (value, juce::dontSendNotification);
        // yOf takes a fraction from the top: 0 lies at y 74 and 1 at y 214, 140 px apart. Value
        // 0.4 therefore sits at 74 + 0.6 × 140 = 158.
        EXPECT_FLOAT_EQ (s.yOf (1.0f - (float) value), (float) thumbY);

        // Dragging a source: the grip gives way to a ring Ø20 in colour 31 over the thumb.
        s.dragging (1, {});
        EXPECT_TRUE (s.dropRing);
        auto image = rig.render();
        EXPECT_TRUE (quenloft_test::coloursAt (image, {
            { { cx, thumbY }, theme.colour (27), "thumb inside the ring" },
            { { cx + 20, thumbY }, theme.colour (27), "thumb outside the ring" },
            { { cx + 10, thumbY }, theme.colour (31), "ring, right" },
            { { cx - 11, thumbY }, theme.colour (31), "ring, left" },
        }, 12));
        // Dropping far outside the slider clears the ring and the drag state.
        s.dropped (1, { -1000, -1000 });
        EXPECT_FALSE (s.dropRing);
        EXPECT_FALSE (s.dragActive);
        EXPECT_EQ (quenloft_test::fractionOfPixelsNear (rig.render(), { cx - 12, thumbY - 12, 24, 24 }, theme.colour (31), 12), 0.0)
            << "the grip is back";
    }

    // The pop-up's amount bar: 0.4 with unipolar 0.75 covers values 0.4..0.9, y 88 down to the
    // thumb's centre at 158 (the thumb hides it from y 132). It shows on the axis only.
    s.setValue (0.4, juce::dontSendNotification);
    const auto plain = rig.render();
    // The flag is cleared first, so the next check shows that showRelativeArcValue raises it
    // itself.
    s.showRelativeAmount = false;
    s.showRelativeArcValue (0.75f, false);
    EXPECT_TRUE (s.showRelativeAmount);
    const auto image = rig.render();
    const auto changedAt = [&] (int x, int y) { return image.getPixelAt (x, y) != plain.getPixelAt (x, y); };
    // Rows 89..130 lie between the bar's top at 88 and the thumb's edge at 132. Rows 60 and 86 lie
    // above the bar, and x + 4 lies clear of it.
    for (int y = 89; y < 131; ++y)
        EXPECT_TRUE (changedAt (cx, y)) << "bar at y " << y;
    for (int y : { 60, 86 })
        EXPECT_FALSE (changedAt (cx, y)) << "above the bar at y " << y;
    EXPECT_FALSE (changedAt (cx + 4, 110)) << "beside the bar";
    s.clearRelativeArc();
    EXPECT_FALSE (s.showRelativeAmount);
    EXPECT_EQ (rig.render().getPixelAt (cx, 110), plain.getPixelAt (cx, 110)) << "the bar goes";
    quenloft_test::saveSnapshot (image, "morph-slider-amount");
}

// The timer's list keeps duplicates: the slider is in it once while a routing is selected,
// whatever the number of updates, and out of it otherwise.
TEST (RMorphSliderTest, JoinsTheRepaintTimerOnceAndLeavesIt)
{
    MorphRig rig;
    EXPECT_EQ (rig.timerEntries(), 0);
    // Adds routings from modifiers 1 and 2 to knob 17.
    rig.model().addModification (1, 17);
    rig.model().addModification (2, 17);
    const auto routings = rig.model().modMatrix.getModListForKnob (17);
    ASSERT_EQ (routings.size(), 2u);
    // One routing is made inactive and selected while the other stays active.
    rig.model().modMatrix.editActiveStateFromId (routings[0].id, false);
    rig.model().modMatrix.selectNewKnob (routings[0].id, 17);
    for (int i = 0; i < 5; ++i)
        rig.slider->updateModifications();
    EXPECT_EQ (rig.timerEntries(), 1);
    EXPECT_TRUE (rig.slider->modulationDot.isVisible());
    EXPECT_FALSE (rig.slider->modulationDot.greyedOut) << "one routing is still active";

    rig.model().modMatrix.editActiveStateFromId (routings[1].id, false);
    EXPECT_TRUE (rig.slider->modulationDot.greyedOut);

    rig.model().modMatrix.removeModification (routings[0].id);
    rig.model().modMatrix.removeModification (routings[1].id);
    // Removing the last routing takes the slider out of the timer, which then stops with an empty
    // list.
    EXPECT_EQ (rig.timerEntries(), 0);
    EXPECT_FALSE (rig.slider->modulationDot.isVisible());
    EXPECT_FALSE (rig.timer.isTimerRunning());

    // Built while a routing is selected: in the list at once; gone with the slider, which also
    // leaves the matrix and the drag manager.
    rig.model().addModification (3, 17);
    // Destroying the slider removes it from both the timer and the drag manager.
    rig.slider.reset();
    EXPECT_TRUE (rig.timer.components.empty());
    EXPECT_TRUE (rig.manager.destinations.empty());
    // Rebuilt while modifier 3 is routed to knob 17, the slider joins the timer and shows the dot
    // at once.
    rig.slider = rig.make();
    EXPECT_EQ (rig.timerEntries(), 1);
    EXPECT_TRUE (rig.slider->modulationDot.isVisible());
    // After the reset, raw is only compared and never dereferenced.
    auto* raw = rig.slider.get();
    rig.slider.reset();
    EXPECT_EQ (std::count (rig.timer.components.begin(), rig.timer.components.end(), raw), 0);
    EXPECT_TRUE (rig.manager.destinations.empty());
    const auto& listeners = rig.model().modMatrix.knobListeners[17];
    EXPECT_EQ (std::count (listeners.begin(), listeners.end(), raw), 0);
}

TEST (RMorphSliderTest, FocusDimsTheDotAndASliderDragEndRunsTheCallback)
{
    MorphRig rig;
    auto& s = *rig.slider;
    int calls = 0;
    // With no focus callback stored, a drag end does nothing.
    s.stoppedDragging();
    // Focus stores the callback and dims the dot, and the next drag end runs the callback.
    s.mpc_focus ([&] { ++calls; });
    EXPECT_TRUE (s.modulationDot.dimmed);
    s.stoppedDragging();
    EXPECT_EQ (calls, 1);
    s.mpc_unfocus();
    EXPECT_FALSE (s.modulationDot.dimmed);
    s.stoppedDragging();
    // After unfocus the callback is gone, so the count stays at 1.
    EXPECT_EQ (calls, 1);
}

// The audio thread's display value and resting flag drive the live bar: it shows while a held
// note evaluates the parameter and goes when the voices have fallen silent.
TEST (RMorphSliderTest, LiveBarFollowsARenderingNote)
{
    quenloft_test::ProcessorHarness host (44100.0, 512);
    // Two one-second stereo sines at 440 Hz and 220 Hz fill sample slots 0 and 1, giving the morph
    // two sources to move between.
    host.loadAudio (0, quenloft_test::makeSine (2, 44100, 44100.0, 440.0), 44100);
    host.loadAudio (1, quenloft_test::makeSine (2, 44100, 44100.0, 220.0), 44100);
    auto& model = host->parameters;
    auto& morph = *host->host.set.morph;
    quenloft_test::ThemeRig theme;
    TimerService timer;
    DragAndDropManager manager;
    RMorphSlider slider (&model, theme.source, timer, manager, 17, morph, "morph", 0.5f);
    slider.setBounds (0, 0, 90, 294);
    morph.setValueNotifyingHost (0.5f);
    model.addModification (1, 17);
    model.modMatrix.editModAmountFromKnob (17, 1.0f); // the full swing, so the bar clears the thumb

    const auto live = theme.source.colour (31);
    // The axis above and below the thumb (y 118..170 at value 0.5).
    const auto liveShare = [&]
    {
        const auto image = quenloft_test::renderComponent (slider);
        // Samples 2 px wide strips of the axis from y 38 to 118 and from 170 to 250, which stay
        // clear of the thumb.
        return quenloft_test::fractionOfPixelsNear (image, { 44, 38, 2, 80 }, live, 8)
             + quenloft_test::fractionOfPixelsNear (image, { 44, 170, 2, 80 }, live, 8);
    };
    EXPECT_EQ (liveShare(), 0.0) << "at rest";

    host.render (512, quenloft_test::midiOf ({ quenloft_test::on (60) }));
    // |m - 0.5| × 140 is how far, in pixels, the display value lies from the thumb's centre.
    // Rendering continues for at most 200 blocks until that distance reaches 40 px.
    for (int block = 0; block < 200 && std::abs (morph.displayValue.load() - 0.5f) * 140.0f < 40.0f; ++block)
        host.render (512);
    ASSERT_FALSE (morph.resting.load());
    const auto m = morph.displayValue.load();
    // 30 px is more than the thumb's 26 px reach above or below its centre at y 144, so the bar
    // shows beyond the thumb.
    ASSERT_GE (std::abs (m - 0.5f) * 140.0f, 30.0f) << "the routing moves the display value " << m;
    const auto image = quenloft_test::renderComponent (slider);
    quenloft_test::saveSnapshot (quenloft_test::renderComponent (slider, theme.source.colour (37), 2.0f), "morph-slider-live");
    EXPECT_GT (liveShare(), 0.0) << "display value " << m;

    // Four seconds of rendering after note off let the voice fall silent and the parameter rest.
    host.render (44100 * 4, quenloft_test::midiOf ({ quenloft_test::off (60) }));
    ASSERT_TRUE (morph.resting.load());
    EXPECT_EQ (liveShare(), 0.0) << "silent again";
}

// Built without the parameter model, the slider has an empty matrix of its own: it draws, follows
// routing notices, shows no routings and takes no dropped source.
TEST (RMorphSliderTest, WithoutTheModelItShowsAndTakesNoRoutings)
{
    MorphRig rig;
    // The slider is built with a null model, sharing the rig's theme, timer, drag manager and
    // parameter.
    RMorphSlider slider (nullptr, rig.theme.source, rig.timer, rig.manager, 17, rig.morph(), "morph", 0.5f);
    slider.setBounds (0, 0, 90, 294);
    ASSERT_NE (slider.modMatrix, nullptr);
    EXPECT_NE (slider.modMatrix, &rig.model().modMatrix);

    // Updating from the slider's own empty matrix must leave both the dot and the button hidden
    // once pending messages have run.
    slider.updateModifications();
    quenloft_test::drainMessages();
    EXPECT_FALSE (slider.modulationDot.isVisible());
    EXPECT_FALSE (slider.modulationsButton.isVisible());

    slider.dragging (1, {});
    // A drag and a drop at the slider's centre must add no routing to the parameter.
    slider.dropped (1, slider.getScreenBounds().getCentre());
    EXPECT_TRUE (rig.morph().getModulations().empty());
    EXPECT_TRUE (quenloft_test::renderComponent (slider).isValid());
}
