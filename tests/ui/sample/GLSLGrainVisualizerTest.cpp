/*
 * Tests GLSLGrainVisualizer on an OpenGL context that is never attached. It checks how clicks and
 * drags set the two position parameters, the tooltip, cursor and starting flags, and that a render
 * call without GL objects draws nothing. It also checks that slot 2's flag and levels are handed
 * over together under the view's spin lock, and that software rasterisers are recognised by their
 * renderer name. Each case builds a fresh Rig, so both positions start from the same default.
 */
#include "ui/sample/GLSLGrainVisualizer.h"

#include "params/Scaling.h"
#include "support/UiTestSupport.h"
#include "ui/widgets/SimpleControlsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quenloft_test
{
namespace
{
std::unique_ptr<QuenloftCore::MPF> positionParameter (const char* name)
{
    // Both parameters start at 0.3, which is why a case expects 0.3 for any slot its clicks leave
    // alone.
    return std::make_unique<QuenloftCore::MPF> (name, 0.3f, std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f),
                                                100, 0, nullptr, "free", 0.0f, false);
}

// The view on a context that is never attached: the mouse and the tooltip work without GL.
struct Rig
{
    ThemeRig theme;
    GrainReceiver receiver;
    std::unique_ptr<QuenloftCore::MPF> position1 = positionParameter ("position 1");
    std::unique_ptr<QuenloftCore::MPF> position2 = positionParameter ("position 2");
    juce::OpenGLContext context;
    // The view holds references to the members above it, so it must stay declared last: it is then
    // built after them and destroyed before them.
    GLSLGrainVisualizer view { context, *position1, *position2, theme.source, receiver };

    // With a 200-px width, a pointer at x maps to x / 200, so x 50 gives 0.25 and x 150 gives
    // 0.75. The height of 100 puts the middle at y 50.
    Rig() { view.setBounds (0, 0, 200, 100); }
};
} // namespace

TEST (GLSLGrainVisualizer, ClicksAndDragsSetThePositionOfTheSampleUnderThePointer)
{
    struct Step
    {
        bool drag;
        float x, y;
    };
    struct Case
    {
        const char* what;
        int uses2Samples;
        std::vector<Step> steps;
        float expected1, expected2;
    } cases[] = {
        { "one sample, click in the lower half", 0, { { false, 50, 80 } }, 0.25f, 0.3f },
        { "two samples, click in the upper half", 1, { { false, 150, 20 } }, 0.75f, 0.3f },
        { "two samples, click exactly on the middle", 1, { { false, 150, 50 } }, 0.75f, 0.3f },
        { "two samples, click in the lower half", 1, { { false, 50, 80 } }, 0.3f, 0.25f },
        { "a drag from below keeps slot 2 above the middle", 1, { { false, 50, 80 }, { true, 100, 10 } }, 0.3f, 0.5f },
        { "left edge", 0, { { false, 0, 10 } }, 0.0f, 0.3f },
        { "a drag past the right edge", 0, { { false, 100, 10 }, { true, 260, 10 } }, 1.0f, 0.3f },
        { "a drag past the left edge", 1, { { false, 100, 90 }, { true, -40, 90 } }, 0.3f, 0.0f },
    };
    for (const auto& c : cases)
    {
        // A new Rig per case keeps one case's positions from leaking into the next.
        Rig rig;
        rig.view.uses2Samples = c.uses2Samples;
        for (const auto& s : c.steps)
        {
            const auto e = mouseEventAt (rig.view, { s.x, s.y });
            s.drag ? rig.view.mouseDrag (e) : rig.view.mouseDown (e);
        }
        EXPECT_FLOAT_EQ (rig.position1->get(), c.expected1) << c.what;
        EXPECT_FLOAT_EQ (rig.position2->get(), c.expected2) << c.what;
    }
}

TEST (GLSLGrainVisualizer, ExplainsItselfAndWaitsForAContext)
{
    Rig rig;
    EXPECT_EQ (rig.view.getEducationalTooltipText(), "Click to set the grain generation position");
    EXPECT_EQ (rig.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_TRUE (rig.view.isVisible());
    EXPECT_FALSE (rig.view.ready.load());
    EXPECT_TRUE (rig.view.displayAllowed.load());

    // Without GL objects a frame does nothing, the collector included.
    rig.view.viewport = { 0, 0, 200, 100 };
    rig.view.renderOpenGL();
    EXPECT_FALSE (rig.receiver.snapshot().hasLastFrame);
    EXPECT_EQ (rig.view.framesDrawn.load(), 0);
}

// A frame takes slot 2's flag and slot 2's levels in one hand-over: while a frame holds the lock,
// a second sample arriving on the message thread changes neither, and a frame never sees the
// flag with the levels of the sample before.
TEST (GLSLGrainVisualizer, SlotTwosFlagCrossesWithItsLevels)
{
    Rig rig;
    // Two distinct constant levels let front() and back() show which sample's levels reached the
    // frame.
    const std::vector<float> first (GLSLGrainVisualizer::numBlocks, 0.25f), second (GLSLGrainVisualizer::numBlocks, 0.75f);
    rig.view.setWaveform (2, first);
    EXPECT_EQ (rig.view.uses2Samples.load(), 1);
    // Resetting the flag to 0 means that a later 1 can only come from the write made while the
    // lock was held.
    rig.view.removeSecondSample();
    EXPECT_EQ (rig.view.uses2Samples.load(), 0);

    std::atomic<bool> writing { false };
    std::thread messageThread;
    {
        // This takes the same lock a frame takes, so the message thread's setWaveform has to wait
        // on it.
        const juce::SpinLock::ScopedLockType frame (rig.view.handOverLock());
        messageThread = std::thread ([&]
        {
            writing.store (true);
            rig.view.setWaveform (2, second);
        });
        while (! writing.load())
            std::this_thread::yield();
        // The sleep gives the thread time to reach the lock; if it had not, the check below would
        // pass without testing anything.
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        EXPECT_EQ (rig.view.uses2Samples.load(), 0) << "the flag went ahead of its levels";
    }
    // The join comes after the lock scope ends; joining while holding the lock would deadlock,
    // because the thread is waiting on it.
    messageThread.join();

    GLSLGrainVisualizer::FrameWaveforms frame;
    rig.view.copyFrameWaveforms (frame);
    EXPECT_EQ (frame.twoSamples, 1);
    EXPECT_EQ (frame.levels2.front(), 0.75f);
    EXPECT_EQ (frame.levels2.back(), 0.75f);
}
} // namespace quenloft_test

TEST (GLSLGrainVisualizer, SoftwareRasterisersAreToldByTheirRendererName)
{
    // The "LLVM" inside the AMD name must not count as software: only names of whole rasterisers
    // such as llvmpipe or softpipe do.
    const std::pair<const char*, bool> cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "Gallium 0.4 on softpipe", true },
        { "Software Rasterizer (swrast)", true },
        { "Software Rasterizer", true }, // older Mesa
        { "Microsoft Basic Render Driver", true }, // WARP
        { "Mesa DRI Intel(R) HD Graphics 4000 (IVB GT2)", false },
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce RTX 3060/PCIe/SSE2", false },
        { "", false },
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ (GLSLGrainVisualizer::isSoftwareRenderer (name), software) << name;
}
