#include "ui/sample/GrainVisualizer.h"

#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

namespace quenloft_test
{
namespace
{
// A receiver whose clock the test moves, holding one grain adopted at the given frame.
struct Rig
{
    double now = 0.0;
    GrainReceiver receiver { [this] { return now; } };
    ThemeRig theme;

    void addGrain (float x, float x2, float levelBefore, float levelAfter, float lengthMs = 1000.0f)
    {
        receiver.grainCreated (0, x, x2, lengthMs, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, levelBefore, levelAfter, now * 0.001,
                               0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    }
};

// Rows of a column whose alpha is above a small threshold: first and last.
std::pair<int, int> paintedRows (const juce::Image& image, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 8)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return { first, last };
}
} // namespace

TEST (GrainVisualizer, MarkerAlphaFollowsEnvelopeAndGain)
{
    struct Case
    {
        float transparency, gain;
        int alpha;
    } cases[] = {
        { 2.0f, 1.0f, 83 },  // o = 0.325
        { 0.0f, 1.0f, 0 },
        { -0.5f, 1.0f, 0 },
        { 1.0f, 0.0f, 0 },
        { 0.25f, 1.0f, 41 }, // 0.1625 x 255 = 41.4
        { 1.0f, 100.0f, 255 },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((int) GrainVisualizer::markerAlpha (c.transparency, c.gain), c.alpha)
            << c.transparency << " x " << c.gain;
}

TEST (GrainVisualizer, DrawsMarkersAtTheGrainsLevelsAndMirrorsSlotTwo)
{
    Rig rig;
    GrainVisualizer first (rig.theme.source, rig.receiver);
    GrainVisualizer second (rig.theme.source, rig.receiver);
    second.flipped = true;
    for (auto* view : { &first, &second })
        view->setBounds (0, 0, 200, 100);

    // Levels 0.8 after and 0.5 before the compressor: bigY 0.2, smallY 0.5. Slot 1 at 0.25, slot 2 at 0.75.
    rig.addGrain (0.25f, 0.75f, 0.5f, 0.8f);
    rig.receiver.advanceFrame();
    rig.receiver.editFrame ([] (GrainReceiver::Frame& f) { f.activeGrains.at (0).transparency = 2.0f; }); // full envelope: alpha 83

    const auto one = renderComponent (first);
    const auto two = renderComponent (second);
    saveSnapshot (one, "GrainVisualizer_slot1");
    saveSnapshot (two, "GrainVisualizer_slot2");

    const auto colour = rig.theme.source.colour (5);
    EXPECT_TRUE (coloursClose (one.getPixelAt (50, 19), colour.withAlpha ((juce::uint8) 83), 4));
    // Big marker 13..26, bar to 50, small marker 47..53.
    EXPECT_EQ (paintedRows (one, 45), std::make_pair (13, 25));  // big marker, left part
    EXPECT_EQ (paintedRows (one, 50), std::make_pair (13, 52));  // through the bar and both markers
    EXPECT_EQ (paintedRows (one, 48), std::make_pair (13, 52));  // small marker's left edge ...
    EXPECT_EQ (one.getPixelAt (48, 35).getAlpha(), 0);           // ... apart from the bar
    EXPECT_EQ (paintedRows (one, 150), std::make_pair (-1, -1)); // slot 2's place stays empty

    EXPECT_TRUE (coloursClose (two.getPixelAt (150, 80), rig.theme.source.colour (11).withAlpha ((juce::uint8) 83), 4));
    EXPECT_EQ (paintedRows (two, 145), std::make_pair (74, 86));
    EXPECT_EQ (paintedRows (two, 150), std::make_pair (47, 86));
    EXPECT_EQ (paintedRows (two, 50), std::make_pair (-1, -1));
}

TEST (GrainVisualizer, OnlyTheFirstViewStepsTheCollector)
{
    Rig rig;
    GrainVisualizer first (rig.theme.source, rig.receiver);
    GrainVisualizer second (rig.theme.source, rig.receiver);
    second.flipped = true;
    for (auto* view : { &first, &second })
        view->setBounds (0, 0, 100, 50);

    rig.now = 100.0;
    renderComponent (second);
    EXPECT_FALSE (rig.receiver.snapshot().hasLastFrame);
    renderComponent (first);
    EXPECT_TRUE (rig.receiver.snapshot().hasLastFrame);
    EXPECT_EQ (rig.receiver.snapshot().lastFrameTime, 100.0);
}

TEST (GrainVisualizer, GoesIdleOnceTheLastGrainHasGoneAndWakesForNewOnes)
{
    Rig rig;
    GrainVisualizer view (rig.theme.source, rig.receiver);
    view.setBounds (0, 0, 100, 50);
    view.setVisible (true);
    auto& repaints = RepaintCounter::attachTo (view);

    rig.addGrain (0.5f, 0.0f, 0.5f, 0.5f, 50.0f); // 3 frames of life
    renderComponent (view);
    EXPECT_FALSE (view.idle);

    rig.now = 100.0;
    const auto afterExpiry = renderComponent (view);
    EXPECT_TRUE (view.idle);
    EXPECT_EQ (fractionOfPixelsNear (afterExpiry, afterExpiry.getBounds(), juce::Colours::transparentBlack, 0), 1.0);

    // Idle with nothing held: the timer asks for no repaint.
    repaints.count = 0;
    runMessageLoopFor (100);
    EXPECT_EQ (repaints.count, 0);

    rig.addGrain (0.5f, 0.0f, 0.5f, 0.5f);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return repaints.count > 0; }, 10000));
}
} // namespace quenloft_test
