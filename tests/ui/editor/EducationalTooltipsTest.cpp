/*
 * Drives the EducationalTooltips help strip and PluginTooltip by calling poll directly with fake
 * or real tooltip clients instead of moving a pointer. The fixture makes a 400×30 strip from a
 * theme source and an optional "tooltipsOnOff" switch, and supplies two fake clients. The tests
 * cover repainting only when the text changes and clearing for non-clients or deleted clients.
 * They cover the switch's effect arriving through the message loop, including from another thread
 * and after the strip is gone. They cover drawing one line at height 16 or two smaller whole lines
 * clear of 10-px insets, and the tooltip settings and fallback texts of two button types.
 */
#include "ui/editor/EducationalTooltips.h"
#include "ui/editor/PluginTooltip.h"
#include "ui/editor/RDrawableButton.h"
#include "ui/widgets/HoverOverButton.h"

#include "processor/SettingsTree.h"
#include "support/ProcessorHarness.h"
#include "support/DrawnText.h"
#include "support/UiTestSupport.h"
#include "ui/editor/TooltipTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using quenloft_test::FakeTooltipClient;

namespace
{
// The "tooltipsOnOff" switch either free-standing or the processor's own.
struct SwitchSource
{
    const char* what;
    std::function<juce::AudioParameterBool*()> make;
};

class HelpStripTest : public ::testing::Test
{
protected:
    // The strip as tests drive it: polled by hand (it has no timer of its own).
    std::unique_ptr<EducationalTooltips> makeStrip (juce::AudioParameterBool* parameter)
    {
        // A null parameter means the strip has no switch.
        auto strip = std::make_unique<EducationalTooltips> (theme.source, parameter);
        // The inset checks in the drawing test assume this 400-px width and 30-px height.
        strip->setBounds (0, 0, 400, 30);
        strip->setVisible (true);
        return strip;
    }

    // Maps on and off to the normalised values 1 and 0.
    static void set (juce::AudioParameterBool& parameter, bool on) { parameter.setValueNotifyingHost (on ? 1.0f : 0.0f); }

    quenloft_test::ThemeRig theme;
    // The second argument is the help text the strip shows.
    FakeTooltipClient knob { juce::String(), "Turn to change the gain." };
    FakeTooltipClient other { juce::String(), "Mixes the dry signal in." };
};

TEST_F (HelpStripTest, FollowsTheClientUnderThePointer)
{
    auto strip = makeStrip (nullptr);
    auto& repaints = quenloft_test::RepaintCounter::attachTo (*strip);

    strip->poll (&knob);
    EXPECT_EQ (strip->text, knob.help);
    EXPECT_EQ (repaints.count, 1);

    // The same text again causes no repaint, so the strip compares text rather than repainting on
    // every poll.
    strip->poll (&knob);
    EXPECT_EQ (repaints.count, 1);

    knob.help = "Now something else.";
    // A changed sentence on the same client is picked up, so the text is reread on each poll.
    strip->poll (&knob);
    EXPECT_EQ (strip->text, knob.help);
    EXPECT_EQ (repaints.count, 2);

    strip->poll (&other);
    EXPECT_EQ (strip->text, other.help);
    EXPECT_EQ (repaints.count, 3);

    juce::Component plain;
    // A component that is not a tooltip client clears the text and the hovered pointer but leaves
    // the strip visible. The repeat poll costs no repaint.
    strip->poll (&plain);
    EXPECT_TRUE (strip->text.isEmpty());
    EXPECT_EQ (strip->hoveredComponent.getComponent(), nullptr);
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (repaints.count, 4);
    strip->poll (&plain);
    EXPECT_EQ (repaints.count, 4);

    // A client deleted under the pointer no longer holds the strip's text.
    {
        FakeTooltipClient shortLived ({}, "Gone soon.");
        // shortLived is destroyed at the closing brace while still the strip's last client.
        strip->poll (&shortLived);
    }
    strip->poll (nullptr);
    EXPECT_TRUE (strip->text.isEmpty());
}

TEST_F (HelpStripTest, WithoutTheSwitchTheStripStaysOn)
{
    auto strip = makeStrip (nullptr);
    // With no switch to read, the strip starts and stays enabled.
    EXPECT_TRUE (strip->enabled);
    strip->poll (&knob);
    EXPECT_EQ (strip->text, knob.help);
}

TEST_F (HelpStripTest, SwitchedOffAndOnAgain)
{
    quenloft_test::ProcessorHarness harness;
    // Defaults to on, with parameter ID version 1.
    juce::AudioParameterBool freeStanding ({ "tooltipsOnOff", 1 }, "Tooltips", true);

    const SwitchSource sources[] = {
        { "free-standing", [&] { return &freeStanding; } },
        { "the processor's", [&] { return harness->settingsTree.getSwitch (SettingsTree::tooltipsId); } },
    };

    for (const auto& source : sources)
    {
        SCOPED_TRACE (source.what);
        auto* parameter = source.make();
        ASSERT_NE (parameter, nullptr);
        // Set and drained before the strip exists, so no update left over from the previous source
        // can arrive later.
        set (*parameter, true);
        ASSERT_TRUE (quenloft_test::drainMessages());

        auto strip = makeStrip (parameter);
        ASSERT_TRUE (strip->enabled);
        strip->poll (&knob);
        ASSERT_EQ (strip->text, knob.help);

        // The change reaches the strip through the message loop, not inside the call.
        set (*parameter, false);
        EXPECT_TRUE (strip->enabled);
        ASSERT_TRUE (quenloft_test::drainMessages());
        EXPECT_FALSE (strip->enabled);
        // Turning off also drops the text and the hovered client.
        EXPECT_TRUE (strip->text.isEmpty());
        EXPECT_EQ (strip->hoveredComponent.getComponent(), nullptr);

        strip->poll (&other);
        // While off, polls are ignored.
        EXPECT_TRUE (strip->text.isEmpty());

        set (*parameter, true);
        ASSERT_TRUE (quenloft_test::drainMessages());
        EXPECT_TRUE (strip->enabled);
        // Turning back on does not restore the old text; it takes a new poll.
        EXPECT_TRUE (strip->text.isEmpty());

        strip->poll (&other);
        EXPECT_EQ (strip->text, other.help);
    }

    // Off when built: the strip starts off.
    set (freeStanding, false);
    // The strip reads the parameter's value when built.
    auto strip = makeStrip (&freeStanding);
    EXPECT_FALSE (strip->enabled);
    strip->poll (&knob);
    EXPECT_TRUE (strip->text.isEmpty());
}

// A learned controller moves the switch on the audio thread: the strip ends on the last state,
// and nothing reaches it after it is gone.
TEST_F (HelpStripTest, SwitchMovedOnAnotherThread)
{
    juce::AudioParameterBool parameter ({ "tooltipsOnOff", 1 }, "Tooltips", true);
    auto strip = makeStrip (&parameter);
    strip->poll (&knob);

    std::atomic<bool> done { false };
    std::thread controller ([&]
    {
        // Even i sets on and odd i sets off; the last i, 9999, is odd, so the final state is off.
        for (int i = 0; i < 10000; ++i)
            set (parameter, i % 2 == 0); // ends off
        done = true;
    });

    // The message loop runs in short slices while the thread is still writing, so updates are
    // delivered during the changes, not only after them.
    while (! done)
        quenloft_test::runMessageLoopFor (1);

    controller.join();
    // After join, a final drain delivers the last state.
    ASSERT_TRUE (quenloft_test::drainMessages());
    EXPECT_FALSE (strip->enabled);
    EXPECT_TRUE (strip->text.isEmpty());

    // Pending when the strip goes, and moved after it went.
    std::thread late ([&] { set (parameter, true); });
    late.join();
    strip = nullptr;
    set (parameter, false);
    EXPECT_TRUE (quenloft_test::drainMessages());
}

TEST_F (HelpStripTest, DrawsInColour47InsetAndKeepsALongSentenceWholeOnTwoLines)
{
    auto strip = makeStrip (nullptr);
    const juce::String longSentence = "A help sentence much too long for the strip, so that one line of it would have to end in an ellipsis.";

    for (int choice : { 0, 1 })
    {
        SCOPED_TRACE (choice == 0 ? "dark" : "light");
        // Drained so the theme change reaches the strip before rendering.
        theme.setTheme (choice);
        ASSERT_TRUE (quenloft_test::drainMessages());

        // A short sentence: one line in the strip's font, its densest pixels colour 47 itself.
        knob.help = "Turn to change the gain.";
        strip->poll (&knob);
        auto image = quenloft_test::renderComponent (*strip);
        // A default Colour is transparent black, so the first pixel with any alpha replaces it.
        // The strict comparison keeps the first of equally opaque pixels.
        juce::Colour densest;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > densest.getAlpha())
                    densest = c;
        EXPECT_TRUE (quenloft_test::coloursClose (densest, theme.source.colour (choice, 47), 3));
        // One drawn text at height 16 means the short sentence fits on one line.
        auto texts = quenloft_test::textDrawnBy (*strip, *strip);
        ASSERT_EQ (texts.size(), 1u);
        EXPECT_FLOAT_EQ (texts[0].fontHeight, 16.0f);

        // A long one: two lines of a smaller font, both whole and inside the 10-px insets
        // (no background is drawn, so the insets stay clear).
        knob.help = longSentence;
        strip->poll (&knob);
        image = quenloft_test::renderComponent (*strip);
        texts = quenloft_test::textDrawnBy (*strip, *strip);
        ASSERT_EQ (texts.size(), 2u);
        // Requires the first line to sit above the second, allowing up to 2 px of overlap.
        EXPECT_LT (texts[0].ink.getBottom(), texts[1].ink.getY() + 2.0f);
        // All spaces are removed before comparing, so where the sentence wraps does not matter.
        EXPECT_EQ ((texts[0].text + " " + texts[1].text).removeCharacters (" "), longSentence.removeCharacters (" "));
        for (const auto& t : texts)
        {
            EXPECT_FALSE (t.endsInEllipsis ({})) << t.text;
            EXPECT_FALSE (t.outsideComponent) << t.text;
            EXPECT_LT (t.fontHeight, 16.0f);
        }
        // The left 10-px column and the right columns from 391 to 399 must be fully transparent,
        // with zero tolerance.
        EXPECT_EQ (quenloft_test::fractionOfPixelsNear (image, { 0, 0, 10, 30 }, juce::Colours::transparentBlack, 0), 1.0);
        EXPECT_EQ (quenloft_test::fractionOfPixelsNear (image, { 391, 0, 9, 30 }, juce::Colours::transparentBlack, 0), 1.0);
    }
}

TEST (TooltipButtonsTest, UnsetTextsAndPlainButtons)
{
    quenloft_test::ThemeRig theme;
    juce::Component parent;
    parent.setSize (600, 400);
    // Added as a hidden child of a 600×400 parent; the later poll is what makes it visible.
    PluginTooltip tooltip;
    parent.addChildComponent (tooltip);
    EducationalTooltips strip (theme.source, nullptr);

    // Checks the icon button's defaults: its name and style, a pointing-hand cursor, and only
    // tooltipAbove among the placement flags.
    RDrawableButton icon ("browser", juce::DrawableButton::ImageFitted);
    parent.addAndMakeVisible (icon);
    icon.setBounds (100, 100, 24, 24);
    EXPECT_EQ (icon.getName(), "browser");
    EXPECT_EQ (icon.getStyle(), juce::DrawableButton::ImageFitted);
    EXPECT_EQ (icon.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (icon.tooltipAbove);
    EXPECT_FALSE (icon.tooltipLeft || icon.tooltipLower || icon.tooltipLowerWhenBelow || icon.tooltipNudge);

    // The icon sets neither text, so the tooltip and the strip both show the same placeholder.
    tooltip.poll (&icon);
    strip.poll (&icon);
    EXPECT_EQ (tooltip.text, "tooltip not implemented");
    EXPECT_TRUE (tooltip.isVisible());
    EXPECT_EQ (strip.text, "tooltip not implemented");

    // The first argument becomes the tooltip text and the second the help sentence; neither
    // becomes the component name.
    HoverOverButton area ("Rate mode", "Switches between free and synced rate.");
    EXPECT_TRUE (area.getName().isEmpty());
    EXPECT_EQ (area.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (area.tooltipAbove);
    EXPECT_FALSE (area.tooltipLeft || area.tooltipLower || area.tooltipLowerWhenBelow || area.tooltipNudge);
    tooltip.poll (&area);
    strip.poll (&area);
    EXPECT_EQ (tooltip.text, "Rate mode");
    EXPECT_EQ (strip.text, "Switches between free and synced rate.");

    area.setBounds (0, 0, 40, 40);
    area.setVisible (true);
    // Even pressed, the area renders fully transparent, so it draws nothing of its own.
    area.setState (juce::Button::buttonDown);
    const auto image = quenloft_test::renderComponent (area);
    EXPECT_EQ (quenloft_test::fractionOfPixelsNear (image, image.getBounds(), juce::Colours::transparentBlack, 0), 1.0);
}
} // namespace
