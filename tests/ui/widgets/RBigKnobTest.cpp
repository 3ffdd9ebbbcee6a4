/*
 * Tests the whole big knob, built by KnobRig over the harness's parameter model, theme and a
 * shared TimerService. A knob sits either on the harness's own rate parameter or on a standalone
 * parameter made by parameterWith. The tests cover layout and construction from the parameter.
 * They also cover step snapping, the on/off switch parameter, and updates handed from other
 * threads to the message thread, where drainMessages runs what was queued. Further tests cover
 * drag-and-drop marks, the modulation dot, repaint-timer registration and the hidden depth slider.
 * The alpha helpers check the knob and each direct child together.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/RBigKnob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using quenloft_test::drainMessages;

// Modulation source index handed to addModification in the routing tests.
constexpr int lfo2 = 2;

struct Option
{
    juce::String name;
    // A step of 0 leaves the knob unstepped, as the last snapping case shows.
    float interval = 0.0f;
    bool bipolar = false;
};

// A parameter at 0.8 on knob id 300 (unknown to the model) with the given options; each option's
// value text is its name and the value.
std::unique_ptr<QuenloftCore::MPF> parameterWith (const std::vector<Option>& options)
{
    auto unit = [] { return std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f); };
    // Each option's text is its name followed by the value to three decimals, so 0.8 on option
    // "free" reads "free 0.800".
    auto text = [] (const juce::String& n) { return [n] (float v, int) { return n + " " + juce::String (v, 3); }; };
    // options must not be empty. The first entry becomes the parameter's option 0, and the rest
    // are added in order as options 1, 2 and so on.
    const auto& first = options.front();
    auto p = std::make_unique<QuenloftCore::MPF> ("rate", 0.8f, unit(), 300, 0, text (first.name), first.name, first.interval, first.bipolar);
    for (size_t i = 1; i < options.size(); ++i)
        p->addScaling (unit(), text (options[i].name), options[i].name, options[i].interval, options[i].bipolar);
    return p;
}

struct KnobRig
{
    std::unique_ptr<RBigKnob> make (QuenloftCore::MPF& p, juce::String name = "rate", juce::AudioParameterBool* switchParameter = nullptr)
    {
        // Every knob takes its id from the parameter and an initial value of 0.5, which the
        // parameter's own value then overrides.
        auto knob = std::make_unique<RBigKnob> (&model(), theme.source, timer, p.knobId, p, name, 0.5f, switchParameter);
        knob->setSize (104, 144);
        return knob;
    }
    Parameters& model() { return harness->parameters; }
    QuenloftCore::MPF& rate() { return *harness->host.set.rate; }
    juce::AudioParameterBool& fxSwitch() { return *harness->fxOnOff; }
    // Counts entries rather than testing membership, so a test can tell one registration from two.
    int timerEntries (juce::Component* c) { return (int) std::count (timer.components.begin(), timer.components.end(), c); }
    int listenerEntries (int knobId, ModificationListener* l)
    {
        const auto& list = model().modMatrix.knobListeners[knobId];
        return (int) std::count (list.begin(), list.end(), l);
    }

    quenloft_test::ProcessorHarness harness;
    quenloft_test::ThemeRig theme;
    TimerService timer;
};

std::vector<float> alphasOf (juce::Component& knob)
{
    // The knob itself comes first, then only its direct children; grandchildren are not checked.
    std::vector<float> alphas { knob.getAlpha() };
    for (auto* child : knob.getChildren())
        alphas.push_back (child->getAlpha());
    return alphas;
}

bool allAlphasAre (juce::Component& knob, float alpha)
{
    // The 0.005 margin covers the 0.002 gap between 0.5 and 127 / 255 ≈ 0.498.
    const auto alphas = alphasOf (knob);
    // Components keep their alpha in eight bits: 0.5 reads back as 127 / 255.
    return std::all_of (alphas.begin(), alphas.end(), [alpha] (float a) { return std::abs (a - alpha) < 0.005f; });
}
} // namespace

TEST (RBigKnobTest, LayoutFollowsSizePaddingAndPanel)
{
    struct Case
    {
        int w, h;
        float padding;
        bool inEffectPanel;
        juce::String name;
        juce::Rectangle<int> slider, nameLabel, chooser, dot, shadow, valueLabel;
    };
    // At small sizes the chooser and value label fall partly outside the knob. The dot is 24 px
    // square at the top-right, or the whole knob when smaller. A padding of 30 on a 20 px knob
    // leaves an empty dial rather than a negative one.
    const Case cases[] = {
        { 104, 144, 0.0f, false, "rate", { 14, 14, 76, 85 }, { 0, 109, 104, 17 }, { 62, 108, 20, 20 }, { 80, 0, 24, 24 }, { -16, 4, 132, 145 }, { 38, 0, 24, 113 } },
        { 80, 100, 4.7f, true, "threshold", { 14, 14, 52, 51 }, { 0, 72, 80, 12 }, { 65, 69, 20, 20 }, { 56, 0, 24, 24 }, { -16, 4, 109, 111 }, { 11, 0, 54, 79 } },
        { 10, 10, 0.0f, false, "rate", { 1, 1, 8, 5 }, { 0, 3, 10, 1 }, { 17, -6, 20, 20 }, { 0, 0, 10, 10 }, { -16, 4, 42, 39 }, { -7, 0, 24, 7 } },
        { 20, 20, 30.0f, false, "rate", { 32, 32, 0, 0 }, { 0, 11, 20, 2 }, { 22, 3, 20, 20 }, { 0, 0, 20, 20 }, { -16, 4, 52, 47 }, { -2, 0, 24, 15 } },
    };
    KnobRig rig;
    auto p = parameterWith ({ { "free" }, { "sync", 0.25f } });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " " + juce::String (c.w) + " x " + juce::String (c.h));
        auto knob = rig.make (*p, c.name);
        knob->knobPadding = c.padding;
        knob->inEffectPanel = c.inEffectPanel;
        knob->setSize (c.w, c.h);
        // make already sized the knob to 104 x 144, so in the first case setSize changes nothing
        // and no resize follows by itself; this call applies the padding and panel flag set above.
        knob->resized();
        EXPECT_EQ (knob->knobSlider.getBounds(), c.slider);
        EXPECT_EQ (knob->nameLabel.getBounds(), c.nameLabel);
        EXPECT_EQ (knob->scalingChooser.getBounds(), c.chooser);
        EXPECT_EQ (knob->modulationDot.getBounds(), c.dot);
        EXPECT_EQ (knob->shadow.getBounds(), c.shadow);
        EXPECT_EQ (knob->valueLabel.getBounds(), c.valueLabel);
        // The drop mark covers exactly the dial in every case.
        EXPECT_EQ (knob->dropMark.getBounds(), c.slider);
        EXPECT_EQ (knob->getIndexOfChildComponent (&knob->shadow), 0) << "the shadow lies behind everything";
        EXPECT_EQ (knob->getIndexOfChildComponent (&knob->dropMark), knob->getNumChildComponents() - 1);
    }

    // A padding given after the size moves the dial at once; nothing else has to lay the knob out.
    auto knob = rig.make (*p, "gain");
    knob->setSize (65, 95);
    ASSERT_EQ (knob->knobSlider.getBounds(), juce::Rectangle<int> (9, 9, 47, 57));
    // Padding 4 moves each edge of the dial inward by 4: x and y go from 9 to 13, width from 47 to
    // 39 and height from 57 to 49.
    knob->setKnobPadding (4.0f);
    EXPECT_EQ (knob->knobSlider.getBounds(), juce::Rectangle<int> (13, 13, 39, 49));
    EXPECT_EQ (knob->dropMark.getBounds(), juce::Rectangle<int> (13, 13, 39, 49));
}

TEST (RBigKnobTest, BuiltOnTheParameterItShows)
{
    KnobRig rig;
    auto single = parameterWith ({ { "free" } });
    auto knob = rig.make (*single);

    // The initial value 0.5 is overtaken by the parameter's 0.8, and stays so once messages ran.
    ASSERT_TRUE (drainMessages());
    EXPECT_FLOAT_EQ ((float) knob->knobSlider.getValue(), 0.8f);
    EXPECT_FLOAT_EQ (single->get(), 0.8f);
    EXPECT_EQ (knob->valueLabel.getText(), "free 0.800");
    EXPECT_EQ (knob->valueLabel.getParentComponent(), nullptr) << "the value shows in the tooltip, not a label";

    // The name is shown upper-cased, in theme colour 36.
    EXPECT_EQ (knob->nameLabel.getText(), "RATE");
    EXPECT_EQ (knob->nameLabel.findColour (juce::Label::textColourId), rig.theme.source.colour (36));
    EXPECT_EQ (knob->knobSlider.findColour (juce::Slider::thumbColourId), juce::Colour (0xffb623a0u));
    EXPECT_EQ (knob->knobSlider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_FALSE (knob->knobSlider.tooltipAbove);
    EXPECT_EQ (knob->knobSlider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    // 1.2π to 2.8π is the same arc as −0.8π to +0.8π about the top, matching the pointer angles in
    // the dial test.
    EXPECT_NEAR (knob->knobSlider.getRotaryParameters().startAngleRadians, 1.2 * juce::MathConstants<double>::pi, 1.0e-6);
    EXPECT_NEAR (knob->knobSlider.getRotaryParameters().endAngleRadians, 2.8 * juce::MathConstants<double>::pi, 1.0e-6);

    // One option: no chooser; two: the chooser is a child showing the selected option.
    EXPECT_EQ (knob->scalingChooser.getParentComponent(), nullptr);
    auto two = parameterWith ({ { "free" }, { "sync", 0.25f, true } });
    two->setSelectedScalingOption (1);
    auto chooserKnob = rig.make (*two);
    EXPECT_TRUE (chooserKnob->scalingChooser.isVisible());
    EXPECT_EQ (chooserKnob->scalingChooser.getParentComponent(), chooserKnob.get());
    // ComboBox ids start at 1, so option index 1 shows as id 2.
    EXPECT_EQ (chooserKnob->scalingChooser.getSelectedId(), 2);
    EXPECT_TRUE (chooserKnob->bipolarDisplay);
    // The selected option's step 0.25 and its bipolar flag are applied at construction.
    EXPECT_DOUBLE_EQ (chooserKnob->knobSlider.getInterval(), 0.25);

    // The knob registers once as a listener for its knob id and removes itself when destroyed.
    EXPECT_EQ (rig.listenerEntries (300, knob.get()), 1);
    auto* raw = knob.get();
    knob.reset();
    EXPECT_EQ (rig.listenerEntries (300, raw), 0);
}

TEST (RBigKnobTest, ScalingStepSnapsTheValueAndTheParameterFollows)
{
    struct Case
    {
        float previousStep, step;
        float value, expected;
        float dragTo, draggedTo; // a value set as a drag sets it
    };
    // Values snap to the nearest step. For example, 0.6 / 0.25 = 2.4 rounds to 2, giving 0.5, and
    // 0.46 / 0.3 ≈ 1.53 rounds to 2, giving 0.6. In the second case the nearest step, 1.2, lies
    // above the maximum of 1, so 1.0 stays. A step of 0 leaves values unsnapped.
    const Case cases[] = {
        { 0.0f, 0.25f, 0.6f, 0.5f, 0.3f, 0.25f },
        { 0.0f, 0.4f, 1.0f, 1.0f, 0.95f, 0.8f },   // 1.2 limited; not a step lower as double arithmetic on 0.4f gives
        { 0.0f, 0.3f, 0.46f, 0.6f, 0.1f, 0.0f },
        { 0.5f, 0.3f, 0.5f, 0.6f, 0.2f, 0.3f },    // not snapped to the previous, coarser step first
        { 0.25f, 0.0f, 0.75f, 0.75f, 0.37f, 0.37f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.step) + " from " + juce::String (c.value));
        KnobRig rig;
        auto p = parameterWith ({ { "free" } });
        auto knob = rig.make (*p);
        // The earlier step is set first, so the starting value is already snapped to it.
        knob->setNewScalingOptionInfo (c.previousStep, false);
        knob->knobSlider.setValue (c.value, juce::sendNotificationSync);
        ASSERT_TRUE (drainMessages());

        knob->setNewScalingOptionInfo (c.step, true);
        EXPECT_TRUE (knob->bipolarDisplay);
        EXPECT_DOUBLE_EQ (knob->knobSlider.getInterval(), (double) c.step);
        // On the message thread the interval and bipolar flag apply at once; the snapped value is
        // read only after queued messages have run.
        ASSERT_TRUE (drainMessages());
        EXPECT_FLOAT_EQ ((float) knob->knobSlider.getValue(), c.expected);
        EXPECT_FLOAT_EQ (p->get(), c.expected) << "the snapped value reaches the parameter";

        // A synchronous set snaps before the value is stored, and the parameter follows without
        // waiting for messages.
        knob->knobSlider.setValue (c.dragTo, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ ((float) knob->knobSlider.getValue(), c.draggedTo);
        EXPECT_FLOAT_EQ (p->get(), c.draggedTo);
    }
}

TEST (RBigKnobTest, ChoosingAStepInTheChooserSnapsTheKnob)
{
    KnobRig rig;
    auto p = parameterWith ({ { "free" }, { "/sync/quarters", 0.25f, true } });
    auto knob = rig.make (*p);
    knob->knobSlider.setValue (0.6, juce::sendNotificationSync);
    ASSERT_TRUE (drainMessages());

    // Choosing id 2 selects option index 1 on the parameter, whose step of 0.25 moves 0.6 to 0.5.
    knob->scalingChooser.setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (drainMessages());
    EXPECT_EQ (p->getSelectedScalingOption(), 1);
    EXPECT_FLOAT_EQ ((float) knob->knobSlider.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (p->get(), 0.5f);
    EXPECT_TRUE (knob->bipolarDisplay);
}

TEST (RBigKnobTest, SwitchParameterDimsTheKnobAndItsChildren)
{
    KnobRig rig;
    auto p = parameterWith ({ { "free" }, { "sync", 0.25f } });

    // Switch off at construction: half transparent at once, whatever groupOn says.
    rig.fxSwitch().setValueNotifyingHost (0.0f);
    ASSERT_TRUE (drainMessages());
    auto knob = rig.make (*p, "mix", &rig.fxSwitch());
    EXPECT_FALSE (knob->switchOn);
    EXPECT_TRUE (allAlphasAre (*knob, 0.5f));
    // With the switch off, groupOn false keeps alpha at 0.5, no lower.
    knob->groupOn = false;
    knob->setGlobalAplha();
    EXPECT_TRUE (allAlphasAre (*knob, 0.5f));

    // Back on: applied by the handed-over update, not within the parameter's call.
    knob->groupOn = true;
    // The switch's change reaches switchOn only when the queued update runs, as the check before
    // drainMessages shows.
    rig.fxSwitch().setValueNotifyingHost (1.0f);
    EXPECT_FALSE (knob->switchOn);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (knob->switchOn);
    EXPECT_TRUE (allAlphasAre (*knob, 1.0f));

    struct Case
    {
        int index; // -1: the switch parameter's own index
        float value;
        bool expectedOn;
    };
    // In these cases NaN and 0.5 count as on and every tested value below 0.5 as off. An index
    // other than the switch's leaves the knob as it was.
    const Case cases[] = {
        { -1, 0.0f, false },
        { -1, std::numeric_limits<float>::quiet_NaN(), true },
        { -1, 0.157f, false }, // a learned controller's raw value below the middle is off, as the effect is
        { -1, 0.5f, true },
        { 9999, 0.0f, true }, // another parameter's index: ignored
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " " + juce::String (c.value));
        // Reset to on first, so each case shows whether the call turned the knob off.
        knob->switchOn = true;
        knob->setGlobalAplha();
        knob->parameterValueChanged (c.index < 0 ? rig.fxSwitch().getParameterIndex() : c.index, c.value);
        ASSERT_TRUE (drainMessages());
        EXPECT_EQ (knob->switchOn, c.expectedOn);
        EXPECT_TRUE (allAlphasAre (*knob, c.expectedOn ? 1.0f : 0.5f));
    }

    // Without a switch parameter the knob is always on.
    auto plain = rig.make (*p);
    plain->parameterValueChanged (rig.fxSwitch().getParameterIndex(), 0.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (plain->switchOn);
    EXPECT_TRUE (allAlphasAre (*plain, 1.0f));
}

TEST (RBigKnobTest, CallsFromOtherThreadsArriveOnceAsTheLatestValues)
{
    KnobRig rig;
    auto p = parameterWith ({ { "free" } });
    auto knob = rig.make (*p, "mix", &rig.fxSwitch());
    knob->knobSlider.setValue (0.6, juce::sendNotificationSync);
    ASSERT_TRUE (drainMessages());

    // All four calls come from a thread other than the message thread, so each is queued instead
    // of applied.
    std::thread ([&]
                 {
                     knob->setNewScalingOptionInfo (0.1f, false);
                     knob->setNewScalingOptionInfo (0.25f, true);
                     knob->switchOn = false; // as an owner would write it before asking
                     knob->setGlobalAplha();
                 })
        .join();

    // Nothing applied on the calling thread.
    EXPECT_DOUBLE_EQ (knob->knobSlider.getInterval(), 0.0);
    EXPECT_FALSE (knob->bipolarDisplay);
    EXPECT_TRUE (allAlphasAre (*knob, 1.0f));

    // Only the latest scaling call applies: step 0.25 and bipolar, not 0.1. The value 0.6 snaps to
    // 0.5, and the switch written off gives alpha 0.5.
    ASSERT_TRUE (drainMessages());
    EXPECT_DOUBLE_EQ (knob->knobSlider.getInterval(), 0.25);
    EXPECT_TRUE (knob->bipolarDisplay);
    EXPECT_FLOAT_EQ ((float) knob->knobSlider.getValue(), 0.5f);
    EXPECT_TRUE (allAlphasAre (*knob, 0.5f));

    // A call on the message thread is newer than one still waiting from elsewhere.
    std::thread ([&] { knob->setNewScalingOptionInfo (0.5f, false); }).join();
    knob->setNewScalingOptionInfo (0.125f, true);
    ASSERT_TRUE (drainMessages());
    EXPECT_DOUBLE_EQ (knob->knobSlider.getInterval(), 0.125);
}

TEST (RBigKnobTest, SwitchMovedOnAnotherThreadWhileKnobsComeAndGo)
{
    KnobRig rig;
    auto p = parameterWith ({ { "free" } });
    std::atomic<bool> stop { false };
    // Toggles the switch between 0 and 1 until stop is set, while knobs listening to it are built
    // and destroyed.
    std::thread automation ([&]
                            {
                                for (int i = 0; ! stop.load(); ++i)
                                    rig.fxSwitch().setValueNotifyingHost ((float) (i % 2));
                            });

    for (int round = 0; round < 200; ++round)
    {
        auto knob = rig.make (*p, "mix", &rig.fxSwitch());
        // Every fourth round runs the message loop for 1 ms. Some queued switch updates therefore
        // reach live knobs, while others are still pending when their knob is destroyed.
        if (round % 4 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    stop.store (true);
    automation.join();
    ASSERT_TRUE (drainMessages());

    // A knob built now still follows the switch.
    auto knob = rig.make (*p, "mix", &rig.fxSwitch());
    rig.fxSwitch().setValueNotifyingHost (0.0f);
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (knob->switchOn);
}

TEST (RBigKnobTest, DragMarksShowExceptOnFiveKnobIds)
{
    KnobRig rig;
    struct Case
    {
        int knobId;
        bool marked;
    };
    // Ids 10010, 10011, 10031, 10056 and 10096 get no mark, while 300 and the neighbouring 10057
    // do.
    const Case cases[] = { { 300, true }, { 10010, false }, { 10011, false }, { 10031, false }, { 10056, false }, { 10057, true }, { 10096, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.knobId);
        // No text function is given; these knobs are only dragged onto.
        auto p = std::make_unique<QuenloftCore::MPF> ("p", 0.5f, std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f), c.knobId, 0,
                                                      nullptr, "plain", 0.0f, false);
        auto knob = rig.make (*p);
        // Source 1 is dragged first at the origin, then far off the knob; the mark depends only on
        // the knob id.
        knob->dragging (1, { 0, 0 });
        knob->dragging (1, { 5000, 5000 }); // anywhere: every knob that may take the source shows it
        EXPECT_EQ (knob->dropMark.isVisible(), c.marked);
        EXPECT_EQ (knob->dragHighlighted, c.marked);

        // Not showing (no window): the drop adds nothing, and the mark goes.
        knob->dropped (1, knob->getScreenBounds().getCentre());
        EXPECT_FALSE (knob->dropMark.isVisible());
        EXPECT_FALSE (knob->dragHighlighted);
        EXPECT_TRUE (p->getModulations().empty());
    }
}

TEST (RBigKnobTest, DotFollowsTheSelectedRouting)
{
    KnobRig rig;
    auto knob = rig.make (rig.rate());
    // With no routing on rate yet, the dot is hidden and greyed.
    EXPECT_FALSE (knob->modulationDot.isVisible());
    EXPECT_TRUE (knob->modulationDot.greyedOut);

    // Adding a routing from lfo2 to rate updates the dot straight away, without draining messages.
    rig.model().addModification (lfo2, rig.rate().knobId);
    EXPECT_TRUE (knob->modulationDot.isVisible());
    EXPECT_FALSE (knob->modulationDot.greyedOut);

    // Deactivating the only routing keeps the dot visible but grey.
    rig.model().modMatrix.editActiveStateFromId (rig.rate().getModulations()[0]->id, false);
    EXPECT_TRUE (knob->modulationDot.isVisible());
    EXPECT_TRUE (knob->modulationDot.greyedOut) << "only inactive routings: grey";
}

TEST (RBigKnobTest, JoinsTheRepaintTimerOnceWhenModulatedAndLeavesWhenGone)
{
    KnobRig rig;
    auto knob = rig.make (rig.rate());
    (void) quenloft_test::renderComponent (*knob);
    EXPECT_EQ (rig.timerEntries (knob.get()), 0) << "no routing: no live ring to move";

    // The first paint after a routing appears joins, once.
    rig.model().addModification (lfo2, rig.rate().knobId);
    // The routing alone does not join the timer; joining waits for a paint.
    EXPECT_EQ (rig.timerEntries (knob.get()), 0);
    (void) quenloft_test::renderComponent (*knob);
    (void) quenloft_test::renderComponent (*knob);
    // Two paints after the routing still give one entry.
    EXPECT_EQ (rig.timerEntries (knob.get()), 1);
    EXPECT_TRUE (knob->registeredWithTimer);

    // Built while routed: at once.
    auto second = rig.make (rig.rate());
    EXPECT_EQ (rig.timerEntries (second.get()), 1);
    EXPECT_TRUE (rig.timer.isTimerRunning());

    // An owner that registered the knob itself says so; the knob adds no second entry.
    auto p = parameterWith ({ { "free" } });
    auto third = rig.make (*p);
    rig.timer.addComponent (third.get());
    // The flag keeps the knob's paint from adding its own entry.
    third->registeredWithTimer = true;
    (void) quenloft_test::renderComponent (*third);
    EXPECT_EQ (rig.timerEntries (third.get()), 1);

    // Every entry goes with the knob; the timer stops with the last one.
    auto* raw = knob.get();
    // A second entry for the same knob; destroying the knob must remove both.
    rig.timer.addComponent (raw);
    knob.reset();
    EXPECT_EQ (rig.timerEntries (raw), 0);
    second.reset();
    third.reset();
    EXPECT_TRUE (rig.timer.components.empty());
    // With no components left, the timer stops.
    EXPECT_FALSE (rig.timer.isTimerRunning());
}

TEST (RBigKnobTest, HiddenDepthSliderEditsTheSelectedRouting)
{
    KnobRig rig;
    auto knob = rig.make (rig.rate());
    // The depth slider is never made visible; here it is driven through its callbacks.
    EXPECT_FALSE (knob->depthSlider.isVisible());
    rig.model().addModification (lfo2, rig.rate().knobId);
    knob->depthPrefix = "LFO 2";

    knob->depthSlider.onDragStart();
    EXPECT_TRUE (knob->editingDepth);
    // Slider value 0.75 is stored as amount 0.5 on the selected routing. It is shown as the
    // prefix, a colon, a line break and two decimals.
    knob->depthSlider.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.model().modMatrix.getSelectedModForKnob (rig.rate().knobId).amount, 0.5f);
    EXPECT_EQ (knob->valueLabel.getText(), "LFO 2:\n0.50");
    // While editing, the depth slider's tooltip mirrors the label.
    EXPECT_EQ (knob->depthSlider.tooltipText, knob->valueLabel.getText());

    // The end of the edit gives the label back to the knob's value.
    knob->depthSlider.onDragEnd();
    EXPECT_FALSE (knob->editingDepth);
    // The label goes back to the rate parameter's current value, written by its selected option's
    // text function.
    EXPECT_EQ (knob->valueLabel.getText(), rig.rate().textFunctions[(size_t) rig.rate().getSelectedScalingOption()](rig.rate().get(), 0));
}
