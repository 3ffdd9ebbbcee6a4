/*
 * Exercises Waveform: its static `cleanWaveformData` and `barLevel`, bar rendering for one or two
 * samples, the split layout of the position sliders and grain views, and the link to the two
 * position parameters. `Rig` builds a processor harness and a theme rig, then creates the view
 * from the theme source, the harness's grain receiver, both position parameters and the parameter
 * set. Tests assign `waveformData1`/`waveformData2` directly and call `resized` before rendering,
 * so the layout reflects the data.
 */
#include "processor/PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/UiTestSupport.h"
#include "ui/sample/Waveform.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using quenloft_test::coloursAt;
using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
// Levels are k + 1, so each value names its own index; the file name is set so the test can check
// that reduction drops it.
QuenloftCore::WaveformData ramp (int n)
{
    QuenloftCore::WaveformData d;
    for (int k = 0; k < n; ++k)
        d.levels.push_back ((float) (k + 1));
    d.levelCount = n;
    d.fileName = "/x/ramp.wav";
    return d;
}

// One hundred equal levels, the reduced count, so each level becomes exactly one bar.
QuenloftCore::WaveformData constant (float v)
{
    QuenloftCore::WaveformData d;
    d.levels.assign (100, v);
    d.levelCount = 100;
    return d;
}

struct Rig
{
    // Default 600 × 100; with 100 bars each takes 6 px, so x 303 falls inside bar 50.
    Rig (int w = 600, int h = 100)
    {
        auto& p = *harness;
        view = std::make_unique<Waveform> (theme.source, p.grainReceiver, *p.parameters.position1, *p.parameters.position2, &p.parameters);
        view->setBounds (0, 0, w, h);
    }

    float position (int slot)
    {
        auto& p = slot == 1 ? *harness->parameters.position1 : *harness->parameters.position2;
        // Reads the normalised 0..1 value through the base parameter interface.
        return static_cast<juce::AudioProcessorParameter&> (p).getValue();
    }

    // Members are destroyed in reverse order, so the view goes before the theme and harness it
    // refers to.
    quenloft_test::ProcessorHarness harness;
    ThemeRig theme;
    std::unique_ptr<Waveform> view;
};

// Expected on-screen bar colour: the theme colour at the given alpha composited over background
// colour 41.
juce::Colour barColour (const SourceInfo& s, int index, int alpha)
{
    const auto c = s.colour (index);
    return s.colour (41).overlaidWith (juce::Colour (c.getRed(), c.getGreen(), c.getBlue(), (juce::uint8) alpha));
}
} // namespace

// Reduction always yields 100 levels, stepping n / 100 input positions per output and averaging
// with the next input at half steps.
TEST (WaveformTest, CleanWaveformDataReducesToAHundredInterpolatedValues)
{
    const auto from350 = Waveform::cleanWaveformData (ramp (350));
    ASSERT_EQ (from350.levelCount, 100);
    ASSERT_EQ (from350.levels.size(), 100u);
    EXPECT_TRUE (from350.fileName.isEmpty());
    // in[k] = k + 1: out[0] = in[0]; out[99] = (in[346] + in[347]) / 2; even i: in[3.5 i].
    EXPECT_FLOAT_EQ (from350.levels[0], 1.0f);
    // With 350 inputs the step is 3.5, so out[99] sits at 346.5, halfway between 347 and 348.
    EXPECT_FLOAT_EQ (from350.levels[99], (347.0f + 348.0f) / 2.0f);
    for (int i : { 2, 40, 98 })
        EXPECT_FLOAT_EQ (from350.levels[(size_t) i], 3.5f * (float) i + 1.0f) << i;

    // Fewer than 100: the interpolation partner stops at the last value.
    const auto from50 = Waveform::cleanWaveformData (ramp (50));
    // With 50 inputs the step is 0.5: out[98] reads in[49] = 50, and out[99] at 49.5 pairs in[49]
    // with itself because the partner is clamped.
    EXPECT_FLOAT_EQ (from50.levels[98], 50.0f);
    EXPECT_FLOAT_EQ (from50.levels[99], 50.0f);
    EXPECT_FLOAT_EQ (from50.levels[1], 1.5f);

    // No values: empty data, nothing read.
    const auto none = Waveform::cleanWaveformData ({});
    EXPECT_EQ (none.levelCount, 0);
    EXPECT_TRUE (none.levels.empty());
}

// The cases fit a decibel scale from 0.001 (-60 dB, level 0) to 1 (0 dB, level 1); 10^-1.5 is -30
// dB, giving 0.5. Above 1, negative values and NaN give 1.
TEST (WaveformTest, BarLevelsOnTheDecibelScale)
{
    struct Case
    {
        float value;
        float level;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.001f, 0.0f }, { 0.0001f, 0.0f }, { std::pow (10.0f, -1.5f), 0.5f },
                           { 1.0f, 1.0f }, { 3.0f, 1.0f },   { -0.5f, 1.0f },   { std::nanf (""), 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (Waveform::barLevel (c.value), c.level, 1.0e-5f) << c.value;
}

TEST (WaveformTest, BarsOfOneAndOfTwoSamples)
{
    struct Case
    {
        const char* what;
        // Compared exactly against -2 below to leave `waveformData1` unset.
        float value1; // -2: no sample 1
        float value2; // < 0: no sample 2
        std::vector<quenloft_test::ColourProbe> (*probes) (const SourceInfo&);
    };
    const Case cases[] = {
        { "one sample, silent: 4 px centred, alpha 40", 0.0f, -1.0f, [] (const SourceInfo& s) {
             return std::vector<quenloft_test::ColourProbe> { { { 303, 49 }, barColour (s, 7, 40), "inside" }, { { 303, 46 }, s.colour (41), "above" }, { { 303, 53 }, s.colour (41), "below" } }; } },
        { "one sample, full: whole height, alpha 98", 1.0f, -1.0f, [] (const SourceInfo& s) {
             return std::vector<quenloft_test::ColourProbe> { { { 303, 1 }, barColour (s, 7, 98), "top" }, { { 303, 98 }, barColour (s, 7, 98), "bottom" } }; } },
        { "not a number counts as full", std::nanf (""), -1.0f, [] (const SourceInfo& s) {
             return std::vector<quenloft_test::ColourProbe> { { { 303, 2 }, barColour (s, 7, 98), "top" } }; } },
        { "two samples, silent: 2 px each side", 0.0f, 0.0f, [] (const SourceInfo& s) {
             return std::vector<quenloft_test::ColourProbe> { { { 303, 48 }, barColour (s, 7, 40), "sample 1" }, { { 303, 51 }, barColour (s, 13, 40), "sample 2" }, { { 303, 46 }, s.colour (41), "above" }, { { 303, 53 }, s.colour (41), "below" } }; } },
        { "two samples, full: to either edge", 1.0f, 1.0f, [] (const SourceInfo& s) {
             return std::vector<quenloft_test::ColourProbe> { { { 303, 1 }, barColour (s, 7, 98), "sample 1" }, { { 303, 98 }, barColour (s, 13, 98), "sample 2" } }; } },
        { "no sample 1: background only", -2.0f, 1.0f, [] (const SourceInfo& s) {
             return std::vector<quenloft_test::ColourProbe> { { { 303, 20 }, s.colour (41), "top half" }, { { 303, 80 }, s.colour (41), "bottom half" }, { { 303, 50 }, s.colour (41), "middle" } }; } },
    };
    // Probes sit at x 303 in bar 50. Silence draws a 4 px band around row 50 at alpha 40 and full
    // level reaches the edges at alpha 98. With two samples, sample 1 grows upward in colour 7 and
    // sample 2 downward in colour 13.
    for (int theme : { 0, 1 })
        for (const auto& c : cases)
        {
            Rig rig;
            rig.theme.setTheme (theme);
            if (! (c.value1 == -2.0f))
                rig.view->waveformData1 = constant (c.value1);
            if (c.value2 >= 0.0f)
                rig.view->waveformData2 = constant (c.value2);
            rig.view->resized();
            const auto image = renderComponent (*rig.view);
            // Each probe allows a tolerance of 3 per channel.
            EXPECT_TRUE (coloursAt (image, c.probes (rig.theme.source), 3)) << c.what << ", theme " << theme;
        }
}

TEST (WaveformTest, BarsStandAtTheirShareOfTheWidthAndStaySixPixelsWide)
{
    // 1000 px over 100 bars gives 10 px per bar; bar 10 starts at x 100 and is 6 px wide, covering
    // 100..105.
    Rig rig (1000, 100);
    auto data = constant (0.0f);
    data.levels[10] = 1.0f; // bar 10 at x 100..106
    rig.view->waveformData1 = data;
    rig.view->resized();
    const auto image = renderComponent (*rig.view);
    const auto& s = rig.theme.source;
    EXPECT_TRUE (coloursAt (image, { { { 101, 10 }, barColour (s, 7, 98), "bar 10" },
                                     { { 105, 10 }, barColour (s, 7, 98), "bar 10's last column" },
                                     { { 107, 10 }, s.colour (41), "gap after it" },
                                     { { 99, 10 }, s.colour (41), "gap before it" } },
                            3));
}

TEST (WaveformTest, LayoutFollowsTheSecondSample)
{
    // With one sample, slider 1 covers the whole view. A second sample splits the 101 rows into 50
    // + a 1 px gap + 50, while `grainView2`, drawn flipped, still covers the full view.
    Rig rig (300, 101);
    auto& v = *rig.view;
    EXPECT_EQ (v.positionSlider1.getBounds(), juce::Rectangle<int> (0, 0, 300, 101));
    EXPECT_FALSE (v.positionSlider2.isVisible());
    EXPECT_FALSE (v.grainView2.isVisible());
    EXPECT_TRUE (v.grainView2.flipped);
    EXPECT_FALSE (v.grainView1.flipped);

    v.waveformData2 = constant (0.5f);
    v.resized();
    EXPECT_EQ (v.positionSlider1.getBounds(), juce::Rectangle<int> (0, 0, 300, 50));
    EXPECT_EQ (v.positionSlider2.getBounds(), juce::Rectangle<int> (0, 51, 300, 50));
    EXPECT_TRUE (v.positionSlider2.isVisible());
    EXPECT_TRUE (v.grainView2.isVisible());
    EXPECT_EQ (v.grainView2.getBounds(), v.getLocalBounds());

    // Row 50 is the view's own: a press there tells the model the position was set.
    v.setVisible (true);
    // Row 50 is covered by neither slider, so presses there reach the view itself.
    EXPECT_EQ (v.getComponentAt (juce::Point<int> { 150, 50 }), &v);
    EXPECT_FALSE (rig.harness->parameters.isPositionAdjusted());
    v.mouseDown (quenloft_test::mouseEventAt (v, { 150.0f, 50.0f }));
    EXPECT_TRUE (rig.harness->parameters.isPositionAdjusted());

    // Emptied again: back to one sample.
    v.waveformData2 = {};
    v.resized();
    EXPECT_EQ (v.positionSlider1.getBounds(), juce::Rectangle<int> (0, 0, 300, 101));
    EXPECT_FALSE (v.positionSlider2.isVisible());
    EXPECT_FALSE (v.grainView2.isVisible());
}

TEST (WaveformTest, MarkersFollowThePositionParametersBothWays)
{
    Rig rig (400, 100);
    auto& v = *rig.view;
    v.waveformData1 = Waveform::cleanWaveformData (ramp (350));
    for (auto& level : v.waveformData1.levels)
        level = 0.002f * level;
    v.waveformData2 = constant (0.0f);
    v.resized();

    // Setting through the host interface then draining messages lets the view's asynchronous
    // update move the markers before rendering.
    static_cast<juce::AudioProcessorParameter&> (*rig.harness->parameters.position1).setValueNotifyingHost (0.5f);
    static_cast<juce::AudioProcessorParameter&> (*rig.harness->parameters.position2).setValueNotifyingHost (0.25f);
    quenloft_test::drainMessages();
    const auto image = renderComponent (v);
    quenloft_test::saveSnapshot (image, "waveform-two-samples");
    const auto& s = rig.theme.source;
    // Markers draw colour 2 at alpha 0xBF over the background, 5 px wide.
    const auto marker = s.colour (41).overlaidWith (s.colour (2).withAlpha ((juce::uint8) 0xBF));
    EXPECT_TRUE (coloursAt (image, { { { 200, 1 }, marker, "slot 1 at 0.5" },
                                     { { 100, 80 }, marker, "slot 2 at 0.25" },
                                     { { 200, 80 }, s.colour (41), "slot 2 not at 0.5" },
                                     { { 203, 1 }, s.colour (41), "5 px wide" } },
                            3));

    // A press on a marker's slider sets its parameter.
    v.positionSlider2.mouseDown (quenloft_test::mouseEventAt (v.positionSlider2, { 300.0f, 10.0f }));
    // A press at x 300 of 400 sets slot 2 to 0.75 and leaves slot 1 at 0.5.
    v.positionSlider2.mouseUp (quenloft_test::mouseEventAt (v.positionSlider2, { 300.0f, 10.0f }));
    EXPECT_NEAR (rig.position (2), 0.75f, 0.01f);
    EXPECT_NEAR (rig.position (1), 0.5f, 1.0e-6f);
}
