/*
 * Checks the output-level slider built on a theme source: its fixed settings, what it paints at
 * three values in two themes, its tooltip text, and its two-way link to the processor's global
 * gain parameter. Each test first builds a ThemeRig and hands its source to the slider. Painting
 * goes through paintedAt, which sets a value and renders the component. The gain test reaches the
 * parameter through a ProcessorHarness and binds it with a JUCE SliderParameterAttachment.
 */
#include "ui/widgets/RVolumeSlider.h"

#include "support/ProcessorHarness.h"
#include "ui/lookandfeel/LookAndFeelProbes.h"

#include <gtest/gtest.h>

using namespace quenloft_test;

namespace
{
const auto none = juce::Colours::transparentBlack;

// Sets the value with dontSendNotification, so no listener or attachment reacts, and then renders;
// the image shows only the painted result of that one value.
juce::Image paintedAt (RVolumeSlider& slider, double value)
{
    slider.setValue (value, juce::dontSendNotification);
    return renderComponent (slider);
}
} // namespace

TEST (RVolumeSliderTest, SettingsOfAFaderWithoutTextOrPopUp)
{
    ThemeRig rig;
    RVolumeSlider slider (rig.source);

    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
    EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (slider.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (slider.getInterval(), 0.0);
    EXPECT_EQ (slider.getValue(), 0.75);
    EXPECT_EQ (slider.getEducationalTooltipText(), "Set Quenloft's global output level");
}

// In the preset bar's 96 x 33: track x 12..84, rails on rows 12 and 20 (y 12.5 and 20.5), the
// 0 dB mark's outline on columns 58..60 round x 59.952, the thumb 10 x 23 from y 5 to 28.
TEST (RVolumeSliderTest, RailsMarkFillAndThumbInThePresetBarSize)
{
    // Both themes run the same probes, since every expected colour is read from that theme's own
    // source rather than fixed.
    for (const int theme : { 0, 1 })
    {
        ThemeRig rig (theme);
        RVolumeSlider slider (rig.source);
        slider.setSize (96, 33);
        const auto track = rig.source.colour (0), mark = rig.source.colour (35), fill = rig.source.colour (2);
        const auto top = rig.source.colour (27), bottom = rig.source.colour (28);

        struct Case
        {
            double value;
            std::vector<ColourProbe> probes;
        };
        // The thumb follows x = 12 + value x (W - 24). At 96 px wide, 0.0 puts it at 12, 0.5 at 12
        // + 36 = 48 and 1.0 at 84. The rail left of the thumb takes the fill colour and the rest
        // keeps the track colour.
        const std::vector<Case> cases {
            { 0.0, { { { 50, 12 }, track, "upper rail" }, { { 50, 20 }, track, "lower rail" }, { { 83, 12 }, track, "rail end" },
                     { { 30, 16 }, none, "between the rails" }, { { 87, 12 }, none, "past the rail" },
                     { { 59, 16 }, mark, "0 dB mark" }, { { 57, 16 }, none }, { { 62, 16 }, none },
                     { { 12, 5 }, top, "thumb top" }, { { 12, 27 }, bottom, "thumb bottom" }, { { 12, 3 }, none, "above the thumb" },
                     { { 12, 29 }, none, "below the thumb" }, { { 18, 16 }, none, "right of the thumb" } } },
            { 0.5, { { { 30, 12 }, fill, "filled upper rail" }, { { 30, 20 }, fill, "filled lower rail" }, { { 70, 12 }, track, "rest of the rail" },
                     { { 48, 6 }, top, "thumb at 48" }, { { 42, 16 }, none, "left of the thumb" } } },
            { 1.0, { { { 50, 12 }, fill }, { { 50, 20 }, fill }, { { 84, 6 }, top, "thumb at W - 12" }, { { 78, 16 }, none } } },
        };

        for (const auto& c : cases)
        {
            const auto image = paintedAt (slider, c.value);
            EXPECT_TRUE (coloursAt (image, c.probes, 3)) << "theme " << theme << " value " << c.value;
            // Each theme and value is also handed to saveSnapshotOn with that theme's colour 41
            // and a name built from theme and value.
            saveSnapshotOn (image, rig.source.colour (41), "volume-slider-" + juce::String (theme) + "-" + juce::String (c.value));
        }
    }
}

// At 20 px wide W - 24 is negative, so the thumb centre stays at 12 for every value. All ink then
// lies in the 10 x 23 thumb from x 7 to 17.
TEST (RVolumeSliderTest, NarrowerThanTwentyFourPixelsEverythingSitsAtTwelve)
{
    ThemeRig rig;
    RVolumeSlider slider (rig.source);
    slider.setSize (20, 33);

    for (const double value : { 0.0, 0.5, 1.0 })
    {
        const auto image = paintedAt (slider, value);
        EXPECT_EQ (inkBounds (image, image.getBounds()), juce::Rectangle<int> (7, 5, 10, 23)) << value;
    }
}

TEST (RVolumeSliderTest, TooltipInWholeDecibelsHalvesAwayFromZero)
{
    // The tooltip maps the value linearly onto -40..+20 dB as 60 x value - 40, then rounds to
    // whole decibels. 40.5/60 gives +0.5, shown as +1; 39.5/60 gives -0.5, shown as -1; 0.65 gives
    // exactly -1. Zero carries no sign and positive values carry a plus.
    const std::pair<double, const char*> cases[] {
        { 0.0, "Output: -40 dB" },
        { 1.0, "Output: +20 dB" },
        { 2.0 / 3.0, "Output: 0 dB" },
        { 40.5 / 60.0, "Output: +1 dB" },
        { 39.5 / 60.0, "Output: -1 dB" },
        { 40.4 / 60.0, "Output: 0 dB" },
        { 39.6 / 60.0, "Output: 0 dB" },
        { 0.65, "Output: -1 dB" },
    };

    ThemeRig rig;
    RVolumeSlider slider (rig.source);
    for (const auto& [value, text] : cases)
    {
        slider.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (slider.getTooltipText(), juce::String (text)) << value;
    }
}

TEST (RVolumeSliderTest, FollowsAndMovesTheGlobalGainParameter)
{
    ProcessorHarness harness;
    auto& gain = *harness->host.globalGain;
    ASSERT_EQ (gain.getName (100), "global gain");

    ThemeRig rig;
    RVolumeSlider slider (rig.source);
    {
        juce::SliderParameterAttachment attachment (gain, slider);
        // The tooltip follows the new value at once: 60 x 0.65 - 40 = -1 dB.
        EXPECT_NEAR (slider.getValue(), 0.65, 1.0e-6) << "the parameter's default replaces 0.75";
        EXPECT_EQ (slider.getTooltipText(), "Output: -1 dB");

        // A synchronous notification lets the attachment write the value through to the parameter
        // before the next check.
        slider.setValue (2.0 / 3.0, juce::sendNotificationSync); // as a drag does
        EXPECT_NEAR (gain.get(), 2.0f / 3.0f, 1.0e-6f);

        gain.setValueNotifyingHost (1.0f);
        // The parameter-side change is checked only after pending messages are drained, so any
        // queued update has reached the slider.
        ASSERT_TRUE (drainMessages());
        EXPECT_EQ (slider.getValue(), 1.0);
        EXPECT_EQ (slider.getTooltipText(), "Output: +20 dB");
    }
}
