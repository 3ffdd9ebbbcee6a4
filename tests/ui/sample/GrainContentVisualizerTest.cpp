#include "engine/GrainCache.h"
#include "engine/Sample.h"
#include "support/UiTestSupport.h"
#include "ui/sample/GrainContentVisualizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using quenloft_test::renderComponent;
using quenloft_test::ThemeRig;

namespace
{
// A slot holding a constant signal: every full window of it has the level `value`.
void fillConstant (QuenloftCore::Sample& sample, int frames, float value)
{
    juce::AudioBuffer<float> audio (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), value, frames);
    sample.requestSetAudio (audio, 44100, {});
}

struct Grain
{
    float position = 0.5f;
    float rate = 1.0f;
    float length = 1000.0f;
    float amplitude = 1.0f;
    float shape = 0.0f;
    float gainFactor = 1.0f;
};

void startGrain (QuenloftCore::GrainCache& cache, const Grain& g)
{
    cache.write (g.position, g.rate, g.length, g.amplitude, 10.0f, g.shape, g.gainFactor);
}

struct Rig
{
    explicit Rig (int width, int height = 34)
    {
        cache.sample = &sample;
        view.setBounds (0, 0, width, height);
    }

    void paintTimes (int n)
    {
        for (int i = 0; i < n; ++i)
            renderComponent (view);
    }

    // The content level of column j (0-based) after the last paint.
    float column (int j) const { return cache.drawingData[(size_t) (j + GrainContentVisualizer::guardCount)]; }

    ThemeRig theme;
    QuenloftCore::Sample sample;
    QuenloftCore::GrainCache cache;
    GrainContentVisualizer view { cache, theme.source };
};
} // namespace

TEST (GrainContentVisualizerTest, IdleFromTheStartSettlesAtTheFirstPaintAndStopsRepainting)
{
    Rig rig (54, 34);
    EXPECT_FALSE (rig.view.settled);
    bool self = true, children = true;
    rig.view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    const auto image = renderComponent (rig.view);
    EXPECT_TRUE (rig.view.settled);
    // Only the window outlines, on the middle line (y 16 of a 32-px drawing area).
    for (int y : { 2, 10, 24, 31 })
        EXPECT_EQ (image.getPixelAt (27, y).getAlpha(), 0) << y;
    EXPECT_GT (image.getPixelAt (27, 16).getAlpha() + image.getPixelAt (27, 15).getAlpha(), 0);

    juce::Component parent;
    parent.setBounds (0, 0, 54, 34);
    parent.addAndMakeVisible (rig.view);
    auto& counter = quenloft_test::RepaintCounter::attachTo (rig.view);
    quenloft_test::runMessageLoopFor (120);
    EXPECT_EQ (counter.count, 0);

    // The next grain wakes it, and it fades out again once the engine is idle.
    startGrain (rig.cache, {});
    EXPECT_TRUE (quenloft_test::runMessageLoopUntil ([&counter] { return counter.count > 2; }, 5000));
    EXPECT_FALSE (rig.view.settled);
    rig.cache.markNoGrain();
    for (int frame = 1; frame <= 40 && ! rig.view.settled; ++frame)
        rig.paintTimes (1);
    EXPECT_TRUE (rig.view.settled);
}

TEST (GrainContentVisualizerTest, WidthZeroDrawsNothing)
{
    Rig rig (0, 34);
    startGrain (rig.cache, {});
    juce::Image image (juce::Image::ARGB, 4, 34, true);
    juce::Graphics g (image);
    rig.view.paint (g);
    EXPECT_TRUE (rig.view.contentLower.isEmpty());
    EXPECT_TRUE (rig.view.contentUpper.isEmpty());
    EXPECT_TRUE (rig.view.windowLower.isEmpty());
    EXPECT_TRUE (rig.view.windowUpper.isEmpty());
    EXPECT_EQ (rig.cache.drawingData.size(), 4u);
}

TEST (GrainContentVisualizerTest, ColumnLevelsComeFromTheRunningSums)
{
    // 1000 frames of 0.5 (padded length 1020); a 50-column view; a grain of 1000 frames: each
    // column's window is 200 frames, so the window leaves the audio from column 30 on.
    struct Case
    {
        const char* what;
        bool loaded;
        Grain grain;
        int col;
        float expected;
    };
    const Case cases[] = {
        { "inside the audio", true, { 0.3f, 1.0f, 1000.0f, 1.0f, 0.0f, 1.0f }, 5, 0.5f },
        { "amplitude and gain factor scale it", true, { 0.3f, 1.0f, 1000.0f, 0.5f, 0.0f, 0.8f }, 5, 0.2f },
        { "window past the end of the slot", true, { 0.3f, 1.0f, 1000.0f, 1.0f, 0.0f, 1.0f }, 40, 0.0f },
        { "a grain read backwards from the start", true, { 0.0f, -1.0f, 1000.0f, 1.0f, 0.0f, 1.0f }, 10, 0.0f },
        { "empty slot", false, { 0.3f, 1.0f, 1000.0f, 1.0f, 0.0f, 1.0f }, 20, 0.01f },
        { "empty slot, with the gain", false, { 0.3f, 1.0f, 1000.0f, 0.5f, 0.0f, 2.0f }, 20, 0.01f },
        // Column 12 of 50 lies at t = 0.24 of the bell.
        { "raised-cosine bell on its flank", true, { 0.0f, 1.0f, 200.0f, 1.0f, 0.5f, 1.0f }, 12, 0.25f - 0.25f * std::cos (0.48f * juce::MathConstants<float>::pi) },
    };
    for (const auto& c : cases)
    {
        Rig rig (50);
        if (c.loaded)
            fillConstant (rig.sample, 1000, 0.5f);
        startGrain (rig.cache, c.grain);
        rig.paintTimes (1);
        EXPECT_NEAR (rig.column (c.col), c.expected, 2.0e-3f) << c.what;
    }
}

TEST (GrainContentVisualizerTest, WindowOutlineFollowsTheShape)
{
    struct Case
    {
        float shape;
        float t;
        float expected; // the window's height before the amplitude and the 0.5
    };
    const Case cases[] = {
        { 0.0f, 0.05f, 1.0f }, { 0.0f, 0.5f, 1.0f },  { 0.25f, 0.5f, 1.0f },
        { 0.5f, 0.5f, 1.0f },  { 0.5f, 0.25f, 0.5f }, { 1.0f, 0.5f, 1.0f },
        { 1.0f, 0.25f, 0.5f * std::exp (-256.0f * 0.0625f) }, { 1.0f, 0.375f, (0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * 0.75f)) * std::exp (-256.0f / 64.0f) },
        { 0.3f, -0.01f, 0.0f }, { 0.3f, 1.01f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (GrainContentVisualizer::windowValue (c.t, c.shape), c.expected, 2.0e-3f) << "shape " << c.shape << ", t " << c.t;

    // Drawn: with shape 0 the window outline settles at +-0.5 x amplitude x H.
    Rig rig (40, 42);
    startGrain (rig.cache, { 0.5f, 1.0f, 100.0f, 0.6f, 0.0f, 1.0f });
    fillConstant (rig.sample, 1000, 0.3f);
    rig.paintTimes (30);
    const auto image = renderComponent (rig.view);
    quenloft_test::saveSnapshot (image, "grain-content-shape0");
    // Level 0.3 x amplitude 0.6: the content reaches 0.18 x H = 7.2 px each side of the middle
    // (filled back to where it started, the middle of the left edge: at x 20 from 3.6 px out); the
    // window's faint fill runs on to 12 px.
    const auto content = rig.theme.source.colour (2).withAlpha ((juce::uint8) 0xCC);
    for (int y : { 14, 25 })
        EXPECT_TRUE (quenloft_test::coloursClose (image.getPixelAt (20, y), content, 12)) << y;
    for (int y : { 10, 30 })
        EXPECT_LT (image.getPixelAt (20, y).getAlpha(), 0x30) << y;
    for (int i : { 2, 20, 41 })
        EXPECT_NEAR (rig.view.windowEnvelope[(size_t) i], 0.3f, 1.0e-4f) << i;
    const auto box = rig.view.windowUpper.getBounds();
    EXPECT_NEAR (box.getY(), 20.0f - 0.3f * 40.0f, 0.01f);
    EXPECT_NEAR (rig.view.windowLower.getBounds().getBottom(), 20.0f + 0.3f * 40.0f, 0.01f);
}

TEST (GrainContentVisualizerTest, ViewsWiderThanTheInitialEnvelopesStayInBounds)
{
    Rig rig (12000, 34);
    fillConstant (rig.sample, 1000, 0.5f);
    startGrain (rig.cache, { 0.3f, 1.0f, 100000.0f, 1.0f, 0.0f, 1.0f });
    juce::Image image (juce::Image::ARGB, 10, 34, true);
    juce::Graphics g (image);
    rig.view.paint (g);
    ASSERT_GE (rig.view.contentEnvelope.size(), 12004u);
    ASSERT_GE (rig.view.windowEnvelope.size(), 12004u);
    EXPECT_FLOAT_EQ (rig.view.windowEnvelope[12001], 0.25f);
    EXPECT_EQ (rig.cache.drawingData.size(), 12004u);
}

TEST (GrainContentVisualizerTest, PaintsWhileAnotherThreadSwapsSlotOne)
{
    // The running sums are replaced by each swap; the sanitizer build catches a read of freed sums.
    Rig rig (54);
    fillConstant (rig.sample, 1000, 0.5f);
    startGrain (rig.cache, { 0.4f, 1.0f, 800.0f, 1.0f, 0.3f, 1.0f });

    std::atomic<bool> stop { false };
    std::thread swapper ([&] {
        for (int i = 0; ! stop.load(); ++i)
            fillConstant (rig.sample, 500 + (i % 7) * 900, 0.25f + 0.05f * (float) (i % 3));
    });
    juce::Image image (juce::Image::ARGB, 54, 34, true);
    for (int i = 0; i < 300; ++i)
    {
        juce::Graphics g (image);
        rig.view.paint (g);
    }
    stop = true;
    swapper.join();
    for (int j = 0; j < 54; ++j)
        EXPECT_TRUE (std::isfinite (rig.column (j))) << j;
}
