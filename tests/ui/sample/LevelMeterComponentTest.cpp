#include "support/UiTestSupport.h"
#include "ui/sample/LevelMeterComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
// Drives the follower to a steady level on both channels.
void settleAt (LevelControl& control, float level)
{
    juce::AudioBuffer<float> block (2, 4096);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), level, 4096);
    for (int i = 0; i < 4; ++i)
        control.follow (block, 4096);
}

bool isFill (juce::Colour c)
{
    // Accent colour 1 (FFB623A0) at alpha 0x66 over nothing, alone or under a 1-px line.
    return c.getAlpha() > 0x50 && c.getRed() > 0x90 && c.getGreen() < 0x40;
}

// One past the last column of the row that shows the fill (the outline and the end line cover
// single columns of it).
int fillEnd (const juce::Image& image, int y)
{
    for (int x = image.getWidth() - 1; x >= 0; --x)
        if (isFill (image.getPixelAt (x, y)))
            return x + 1;
    return 0;
}
} // namespace

TEST (LevelMeterComponentTest, MapsLevelsToTheDecibelScale)
{
    struct Case
    {
        float level;
        float expected;
    };
    const Case cases[] = {
        { 1.0f, 1.0f },         { 0.001f, 0.0f },     { 0.0f, 0.0f }, { -1.0f, 0.0f },
        { std::nanf (""), 0.0f }, { 0.0001f, -1.0f / 3.0f }, { 2.0f, 1.1003433f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (LevelMeterComponent::meterPosition (c.level), c.expected, 1.0e-5f) << c.level;
}

TEST (LevelMeterComponentTest, FillsToTheLevelAcrossTheFullWidth)
{
    ThemeRig rig;
    struct Case
    {
        float level;
        int expectedEnd; // first column without fill in a 100 x 42 meter (the follower settles a
                         // hair below its input, so a column less is fine)
    };
    // -30 dB halfway; 0 dB runs to W (2 px past the outline); silence and -70 dB fill nothing.
    const Case cases[] = { { 0.0f, 0 }, { std::pow (10.0f, -70.0f / 20.0f), 0 }, { std::pow (10.0f, -30.0f / 20.0f), 50 }, { 1.0f, 100 }, { 4.0f, 100 } };
    for (const auto& c : cases)
    {
        LevelControl control;
        settleAt (control, c.level);
        LevelMeterComponent meter (control, rig.source);
        meter.setBounds (0, 0, 100, 42);
        const auto image = renderComponent (meter);
        // Rows inside bar 1 (y 2..19) and bar 2 (y 22..39), below the labels.
        for (int y : { 14, 30 })
        {
            EXPECT_NEAR (fillEnd (image, y), c.expectedEnd, 1) << "level " << c.level << ", row " << y;
        }
    }
}

TEST (LevelMeterComponentTest, LabelsEveryFifthOfTheWidth)
{
    ThemeRig rig;
    LevelControl control;
    LevelMeterComponent meter (control, rig.source);
    meter.setBounds (0, 0, 100, 42);
    const auto image = renderComponent (meter);

    // Label ink is accent colour 0 (FFFF9CE7): the only colour here with that much green.
    auto firstLabelColumn = [&] (int from, int to)
    {
        for (int x = from; x < to; ++x)
            for (int y = 3; y < 11; ++y)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() > 0x18 && c.getGreen() > 0x80)
                    return x;
            }
        return -1;
    };
    for (int k = 0; k < 5; ++k)
    {
        const int x = firstLabelColumn (20 * k, 20 * k + 20);
        EXPECT_GE (x, 20 * k) << "label " << k;
        EXPECT_LE (x, 20 * k + 3) << "label " << k;
    }
    // No label past -12 dB.
    EXPECT_EQ (firstLabelColumn (97, 100), -1);
}

// On the shared ticks the meter looks every third tick, repaints when the bars move, and stops once
// it shows silence, letting the ticks rest; told that sound may start, it looks again.
TEST (LevelMeterComponentTest, StopsOnceItShowsSilenceAndLooksAgainOnSound)
{
    ThemeRig rig;
    LevelControl control;
    TimerService service;
    LevelMeterComponent meter (control, rig.source);
    meter.setBounds (0, 0, 100, 42);
    meter.setVisible (true);
    meter.driveFrom (service);
    auto& repaints = quenloft_test::RepaintCounter::attachTo (meter);

    const auto ticksUntilRest = [&]
    {
        for (int n = 1; n <= 10000; ++n)
        {
            service.timerCallback();
            if (! service.isTimerRunning())
                return n;
        }
        return -1;
    };

    // Silence from the start: it stops at its first look and the ticks rest.
    ASSERT_GT (ticksUntilRest(), 0);
    EXPECT_FALSE (meter.isWatching());
    repaints.count = 0;

    // Sound while it does not look goes unseen until it is told; then it follows it down to
    // silence and stops there.
    settleAt (control, 0.5f);
    meter.soundMayStart();
    EXPECT_TRUE (service.isTimerRunning());
    for (int i = 0; i < 3; ++i)
        service.timerCallback();
    EXPECT_EQ (repaints.count, 1);
    EXPECT_TRUE (meter.isWatching());

    // Short blocks, so that the bars fall over several looks.
    juce::AudioBuffer<float> quiet (2, 32);
    quiet.clear();
    for (int block = 0; block < 20000 && meter.isWatching(); ++block)
    {
        control.follow (quiet, 32);
        service.timerCallback();
    }
    EXPECT_FALSE (meter.isWatching());
    EXPECT_GT (repaints.count, 2) << "the bars fell as it watched";
    EXPECT_LE (LevelMeterComponent::meterPosition (control.getLevel (0)), 0.0f) << "below -60 dB";
    EXPECT_GT (ticksUntilRest(), 0);
}
