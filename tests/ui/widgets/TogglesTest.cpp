/*
 * Tests the on/off switch, the momentary switch and the labelled toggle group. Each test drives a
 * widget with direct mouse presses, parameter writes from the message thread and from another
 * thread, and pixel checks on rendered images. A change made through a parameter reaches a switch
 * only through the message loop, so tests call drainMessages before reading isOn or masterOn.
 * ThemeRig supplies the theme source whose colours the pixel checks compare against.
 * ProcessorHarness provides real plugin parameters, one used as a switch's own value and one as
 * its master.
 */
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/Toggles.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using quenloft_test::childBoundsMatch;
using quenloft_test::coloursAt;
using quenloft_test::drainMessages;
using quenloft_test::renderComponent;
using quenloft_test::runMessageLoopUntil;
using quenloft_test::ThemeRig;

namespace
{
// Builds a mouse event at a point in c's own coordinates, with c as both event and originator
// component, no modifiers, pressure 1 and one click, so handlers can be called directly without a
// real mouse.
juce::MouseEvent mouseEventOn (juce::Component& c, juce::Point<float> at = { 5.0f, 5.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 1, false };
}

// Calls mouseDown directly, bypassing hit testing, at (5, 5), which lies inside every widget size
// these tests use.
void press (juce::Component& c) { c.mouseDown (mouseEventOn (c)); }

// Records what a parameter tells its listeners.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    // Registers on construction and deregisters in the destructor, so the log must not outlive the
    // parameter it refers to.
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }
    // Keeps every value in arrival order, so a test can check both the sequence and the number of
    // writes.
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    // Begin and end notifications are counted alike, so zero means no gesture was sent at all.
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    int gestures = 0;
};

// Expected look of a 40 x 20 switch: its track colour and which end the thumb sits at.
struct SwitchLook
{
    juce::Colour track;
    bool thumbRight;
};

// A 40 x 20 switch: the thumb (16 px, at x 2 or 22) covers the centre of one end; (20, 10)
// is always track.
::testing::AssertionResult looksLike (juce::Component& c, const SourceInfo& s, SwitchLook look)
{
    // Expected thumb colour at row 10: 8.5 of 16 px into a blend of two source colours, the pixel
    // centre at 10.5 less a thumb top at 2; row 3 below uses 1.5 by the same rule.
    const auto thumb = s.colour (27).interpolatedWith (s.colour (28), 8.5f / 16.0f);
    const auto image = renderComponent (c);
    // Each pixel may differ from its expected colour by the tolerance of 4.
    return coloursAt (image, {
                                 { { 20, 10 }, look.track, "track between the thumb positions" },
                                 { { 10, 10 }, look.thumbRight ? look.track : thumb, "left end" },
                                 { { 30, 10 }, look.thumbRight ? thumb : look.track, "right end" },
                                 { { 30, 3 }, look.thumbRight ? s.colour (27).interpolatedWith (s.colour (28), 1.5f / 16.0f) : look.track, "top of the right end" },
                             },
                      4);
}

// Shorthand for a notifying write, so a test can post values other than 0 and 1.
void setBool (juce::AudioParameterBool& p, float v) { p.setValueNotifyingHost (v); }
} // namespace

// Each row sets both parameters before building the switch, so what it shows comes from reading
// them at construction, not from a posted change; drainMessages clears the queued echoes before
// the next row.
TEST (TogglesTest, SwitchTrackAndThumbFollowValueAndMaster)
{
    quenloft_test::ProcessorHarness host;
    auto& own = *host->limiterOnOff;
    auto& master = *host->fxOnOff;

    // Both themes, since track and thumb colours come from the theme source.
    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        const auto& s = rig.source;
        struct Row
        {
            bool own, master;
            SwitchLook look;
        };
        // With master on, the track shows the own value; with master off, it takes the off colour
        // whatever the own value, while the thumb still follows the own value.
        const Row rows[] = {
            { true, true, { s.colour (2), true } },
            { false, true, { s.colour (42), false } },
            { true, false, { s.colour (42), true } }, // master off: the off track, the thumb still right
            { false, false, { s.colour (42), false } },
        };
        for (const auto& row : rows)
        {
            setBool (own, row.own ? 1.0f : 0.0f);
            setBool (master, row.master ? 1.0f : 0.0f);
            RToggle toggle (rig.source, &own, &master);
            toggle.setSize (40, 20);
            EXPECT_EQ (toggle.isOn, row.own);
            EXPECT_EQ (toggle.masterOn, row.master);
            EXPECT_TRUE (looksLike (toggle, s, row.look)) << "theme " << theme << ", own " << row.own << ", master " << row.master;
            drainMessages();
        }
    }
}

// A press flips isOn at once and writes 1 or 0 without begin or end gestures; the posted echo of
// each write arrives later and must agree with the last press.
TEST (TogglesTest, PressWritesTheParameterWithoutAGestureAndPostedValuesShow)
{
    ThemeRig rig;
    juce::AudioParameterBool parameter (juce::ParameterID ("fx on", 1), "fx on", false);
    ParameterLog log (parameter);
    RToggle toggle (rig.source, &parameter, nullptr);
    toggle.setSize (40, 20);
    EXPECT_FALSE (toggle.isOn);
    EXPECT_TRUE (toggle.masterOn);
    EXPECT_EQ (toggle.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    press (toggle);
    EXPECT_TRUE (toggle.isOn); // at once, before the hand-over confirms it
    press (toggle);
    EXPECT_FALSE (toggle.isOn);
    EXPECT_EQ (log.values, (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_EQ (log.gestures, 0);
    // Both echoes, 1 then 0, land in order, leaving isOn false as the last press set it.
    ASSERT_TRUE (drainMessages());
    EXPECT_FALSE (toggle.isOn);

    // Any posted value but 0 is on.
    setBool (parameter, 0.3f);
    // Still off: the new value reaches the switch only through the message loop.
    EXPECT_FALSE (toggle.isOn);
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (toggle.isOn);
    EXPECT_TRUE (looksLike (toggle, rig.source, { rig.source.colour (2), true }));

    // Another parameter's index only repaints.
    toggle.parameterValueChanged (parameter.getParameterIndex() + 1000, 0.0f);
    ASSERT_TRUE (drainMessages());
    // A callback carrying another index changes neither isOn nor masterOn.
    EXPECT_TRUE (toggle.isOn);
    EXPECT_TRUE (toggle.masterOn);
}

// A switch follows its master asynchronously, and under a flood of writes from another thread it
// must end on the final values while other instances are built and destroyed.
TEST (TogglesTest, SwitchOnTheProcessorFollowsMasterAndEndsOnTheLastOfManyChanges)
{
    quenloft_test::ProcessorHarness host;
    auto& own = *host->limiterOnOff;
    auto& master = *host->fxOnOff;
    ThemeRig rig;

    setBool (own, 1.0f);
    setBool (master, 1.0f);
    {
        RToggle toggle (rig.source, &own, &master);
        // Turning master off leaves isOn alone; only masterOn drops, once the posted change is
        // delivered.
        setBool (master, 0.0f);
        ASSERT_TRUE (drainMessages());
        EXPECT_TRUE (toggle.isOn);
        EXPECT_FALSE (toggle.masterOn);
        setBool (master, 1.0f);
        ASSERT_TRUE (drainMessages());
        EXPECT_TRUE (toggle.masterOn);
    }

    // Another thread moves both parameters 10,000 times while switches come and go.
    std::atomic<bool> finished { false };
    std::thread mover ([&] {
        for (int i = 0; i < 10000; ++i)
        {
            // own alternates on every iteration and master every two, so all four combinations
            // occur.
            setBool (own, (i & 1) ? 1.0f : 0.0f);
            setBool (master, (i & 2) ? 1.0f : 0.0f);
        }
        setBool (own, 1.0f);  // last values: own on, master off
        setBool (master, 0.0f);
        finished = true;
    });

    // Lives through the whole flood; its end state shows that the last posted values win.
    auto survivor = std::make_unique<RToggle> (rig.source, &own, &master);
    while (! finished)
    {
        // Each passing switch registers while the other thread keeps writing, and is destroyed
        // after one millisecond of message loop.
        auto passing = std::make_unique<RToggle> (rig.source, &own, &master);
        quenloft_test::runMessageLoopFor (1);
        passing.reset();
    }
    mover.join();
    // Delivers everything still queued before the survivor is read.
    ASSERT_TRUE (drainMessages());
    EXPECT_TRUE (survivor->isOn);
    EXPECT_FALSE (survivor->masterOn);
}

// The momentary switch stays lit for seven ticks counted from the latest press; a press while lit
// runs onClick again and restarts the count.
TEST (TogglesTest, MomentarySwitchLightsForSevenTicksFromTheLastPress)
{
    ThemeRig rig;
    RToggleNimbral nimbral (rig.source);
    nimbral.setSize (40, 20);
    press (nimbral); // no action set: lights up all the same
    EXPECT_TRUE (nimbral.pressed);
    // Stops the timer the first press started; the ticks below are driven by hand, without running
    // the message loop.
    nimbral.stopTimer();

    int actions = 0;
    nimbral.onClick = [&] { ++actions; };
    press (nimbral);
    EXPECT_EQ (actions, 1);
    // While lit it looks like an on switch with the thumb at the right.
    EXPECT_TRUE (looksLike (nimbral, rig.source, { rig.source.colour (2), true }));

    // Four of the seven ticks pass, then a press restarts the count.
    for (int tick = 1; tick <= 4; ++tick)
        nimbral.timerCallback();
    press (nimbral); // while lit: runs again, counts again from here
    EXPECT_EQ (actions, 2);
    // Six ticks after the second press it is still lit; the seventh turns it off, stops the timer
    // and resets ticks to 0.
    for (int tick = 1; tick <= 6; ++tick)
    {
        nimbral.timerCallback();
        EXPECT_TRUE (nimbral.pressed) << "tick " << tick;
    }
    nimbral.timerCallback();
    EXPECT_FALSE (nimbral.pressed);
    EXPECT_FALSE (nimbral.isTimerRunning());
    EXPECT_EQ (nimbral.ticks, 0);
    EXPECT_TRUE (looksLike (nimbral, rig.source, { rig.source.colour (42), false }));

    // On the real timer: ticks of 100 ms, so about 700 ms.
    press (nimbral);
    EXPECT_EQ (nimbral.getTimerInterval(), 100);
    // Runs the message loop for up to 5000 ms until the real ticks turn it off.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! nimbral.pressed; }, 5000));
}

// Three labels in 100 px lay out as 30 px toggles 4 px apart (3 x 30 + 2 x 4 = 98), with index 1
// selected from the start.
TEST (TogglesTest, GroupLayoutSelectionOrderAndHelpTexts)
{
    ThemeRig rig;
    RSimpleToggleGroup group (rig.source, { "PLAY", "DESIGN", "FX" }, 1);
    // The IDs let childBoundsMatch find each toggle.
    for (size_t i = 0; i < 3; ++i)
        group.toggles[i]->setComponentID ("t" + juce::String ((int) i));
    group.setSize (100, 24);
    // Renders at scale 3 on black and saves the image under a name.
    quenloft_test::saveSnapshot (renderComponent (group, juce::Colours::black, 3.0f), "toggle-group");
    EXPECT_TRUE (childBoundsMatch (group, { { "t0", { 0, 0, 30, 24 } }, { "t1", { 34, 0, 30, 24 } }, { "t2", { 68, 0, 30, 24 } } }));
    EXPECT_EQ (group.selectedIndex, 1);
    EXPECT_TRUE (group.toggles[1]->selected);

    // Empty onSelect: the click still selects.
    press (*group.toggles[0]);
    EXPECT_EQ (group.selectedIndex, 0);

    struct Call
    {
        int index, selectedBefore;
    };
    std::vector<Call> calls;
    // Records selectedIndex as seen inside onSelect, which shows whether the callback runs before
    // the group changes it.
    group.onSelect = [&] (int i) { calls.push_back ({ i, group.selectedIndex }); };
    press (*group.toggles[2]);
    press (*group.toggles[2]);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].index, 2);
    EXPECT_EQ (calls[0].selectedBefore, 0); // onSelect runs before the group marks the toggle
    EXPECT_EQ (calls[1].index, 2);          // the selected toggle reports again
    EXPECT_EQ (group.selectedIndex, 2);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (group.toggles[i]->selected, i == 2);

    // Help text is matched on the exact label, so lower-case "fx" and unknown labels get an empty
    // string.
    const std::pair<const char*, const char*> help[] = {
        { "PLAY", "Macro control mode for quick access" },
        { "DESIGN", "Detailed control scheme for deep editing" },
        { "FX", "Open effects editor panel (power button toggles FX on/off)" },
        { "OTHER", "" },
        { "fx", "" },
    };
    for (const auto& [label, text] : help)
        EXPECT_EQ (RSimpleToggle (rig.source, label, {}).getEducationalTooltipText(), text) << label;
}

// Checks rim and fill pixels, unselected and then selected, in both themes, and then the position
// of the "FX" label.
TEST (TogglesTest, GroupTogglePaintingAndTheShiftedFxLabel)
{
    for (int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        auto& s = rig.source;
        RSimpleToggle toggle (s, "", {});
        toggle.setSize (60, 24);
        EXPECT_TRUE (coloursAt (renderComponent (toggle), { { { 0, 12 }, s.colour (44), "rim" }, { { 2, 2 }, s.colour (39) }, { { 57, 20 }, s.colour (39) } }))
            << "theme " << theme;
        toggle.selected = true;
        EXPECT_TRUE (coloursAt (renderComponent (toggle), { { { 0, 12 }, s.colour (38) }, { { 2, 2 }, s.colour (38) }, { { 57, 20 }, s.colour (38) } }, 8)) // 14020618 loses precision in a premultiplied image
            << "theme " << theme;
    }

    // "FX" is centred 8 px right of where "XF" (the same glyphs) is.
    ThemeRig rig;
    // Finds the label's horizontal centre as the midpoint of the leftmost and rightmost pixels
    // that differ from the background sampled at (30, 2), scanning x 2 to 57 and y 3 to 20.
    auto labelCentre = [&] (const juce::String& label) {
        RSimpleToggle toggle (rig.source, label, {});
        toggle.setSize (60, 24);
        const auto image = renderComponent (toggle);
        const auto background = image.getPixelAt (30, 2);
        int minX = 1000, maxX = -1;
        for (int y = 3; y < 21; ++y)
            for (int x = 2; x < 58; ++x)
                if (! quenloft_test::coloursClose (image.getPixelAt (x, y), background, 8))
                {
                    minX = std::min (minX, x);
                    maxX = std::max (maxX, x);
                }
        // With no differing pixel, the sentinels give (1000 - 1) / 2 = 499.5.
        return (minX + maxX) / 2.0;
    };
    // "XF" uses the same glyphs, so subtracting its centre cancels the glyph widths and leaves
    // only the shift; "XF" itself sits near x 30, half of 60.
    EXPECT_NEAR (labelCentre ("FX") - labelCentre ("XF"), 8.0, 1.0);
    EXPECT_NEAR (labelCentre ("XF"), 30.0, 1.5);
}
