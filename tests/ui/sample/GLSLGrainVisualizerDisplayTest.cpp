/*
 * These tests drive `GLSLGrainVisualizer` through a real OpenGL 3.2 context shown in a desktop
 * window. `Host` lays out the view, forwards the context callbacks, and sets the view's viewport
 * in framebuffer pixels on each frame. It also latches GL errors and keeps a copy of the view's
 * area from each frame the view actually draws. `Rig` owns the theme, a `GrainReceiver` whose
 * clock is the test's `now`, two position parameters, the context, the view and the host. A test
 * must call `attach` and then `waitForContext`, and then `drawFrames`, before `lastFrame` holds
 * anything. `Reference` recomputes the picture on the CPU, so sampled pixels can be compared
 * against it.
 */
#include "ui/sample/GLSLGrainVisualizer.h"

#include "params/Scaling.h"
#include "support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

// The OpenGL display on a real context under the virtual X server (GLX). A host component plays the
// editor's part: it owns the context, is its renderer, forwards the three callbacks and hands the
// view its viewport; after each frame it reads the view's pixels back before the framework
// composites anything over them.
namespace quenloft_test
{
namespace
{
using namespace juce::gl;

// The value becomes the position the view reads, so 0.5 puts the position line at mid-width. All
// the other constructor arguments are the same for every use.
std::unique_ptr<QuenloftCore::MPF> positionParameter (const char* name, float value)
{
    return std::make_unique<QuenloftCore::MPF> (name, value, std::make_unique<QuenloftCore::BasicScaling> (1.0f, 0.0f),
                                                100, 0, nullptr, "free", 0.0f, false);
}

// Messages can arrive from the rendering thread while the test reads them on its own thread, so
// both sides take the lock.
class CapturingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        messages.add (message);
    }
    juce::StringArray all()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // A copy is returned, so the caller can iterate over it without holding the lock.
        return messages;
    }

private:
    std::mutex mutex;
    juce::StringArray messages;
};

class Host : public juce::Component, public juce::OpenGLRenderer
{
public:
    // The view sits at (20, 30), 280 by 100, inside the 320 by 160 host.
    static constexpr int viewX = 20, viewY = 30, viewW = 280, viewH = 100;

    Host (GLSLGrainVisualizer& v, juce::OpenGLContext& c) : view (v), context (c)
    {
        setOpaque (true);
        addAndMakeVisible (view);
        setSize (320, 160);
        view.setBounds (viewX, viewY, viewW, viewH);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setRenderer (this);
        context.setComponentPaintingEnabled (true);
        // With continuous repainting off, a frame comes only from `triggerRepaint` or from a
        // repaint the view asks for itself. The quiet-spell test relies on this.
        context.setContinuousRepainting (false);
    }
    // Detaching in the destructor stops the context's callbacks before the host that receives them
    // is destroyed.
    ~Host() override { context.detach(); }

    void paint (juce::Graphics&) override {}

    void newOpenGLContextCreated() override
    {
        view.newOpenGLContextCreated();
        // Any GL error is read right after the view's setup and before anything else can clear it.
        // `creations` counts contexts built, which is 3 after two detach and attach cycles.
        creationError = glGetError();
        ++creations;
    }
    void renderOpenGL() override
    {
        const auto scale = (float) context.getRenderingScale();
        // The GL origin is at the bottom left, so y is measured from the host's bottom. At scale 1
        // that gives y = 160 - 30 - 100 = 30. The `zeroViewport` flag hands the view an empty area
        // instead.
        view.viewport = zeroViewport ? juce::Rectangle<int>()
                                     : juce::Rectangle<int> (juce::roundToInt ((float) viewX * scale),
                                                             juce::roundToInt ((float) (getHeight() - viewY - viewH) * scale),
                                                             juce::roundToInt ((float) viewW * scale),
                                                             juce::roundToInt ((float) viewH * scale));
        // Comparing the draw counter before and after the call tells whether the view drew on this
        // callback.
        const int drawnBefore = view.framesDrawn.load();
        view.renderOpenGL();
        const auto error = glGetError();
        // Only an error is stored, so a later clean frame cannot hide an earlier failure.
        if (error != GL_NO_ERROR)
            renderError = error;

        // The pixels are read in the same callback the view drew in, before the framework paints
        // the components over the frame.
        if (view.framesDrawn.load() > drawnBefore)
        {
            const auto& r = view.viewport;
            // Four bytes per pixel are needed for the RGBA read.
            std::vector<juce::uint8> pixels ((size_t) (r.getWidth() * r.getHeight() * 4));
            glReadPixels (r.getX(), r.getY(), r.getWidth(), r.getHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            const std::lock_guard<std::mutex> lock (captureMutex);
            capture = std::move (pixels);
            captureSize = { r.getWidth(), r.getHeight() };
        }
        ++renders;
    }
    void openGLContextClosing() override
    {
        view.openGLContextClosing();
        closingError = glGetError();
    }

    // The last frame the view drew, top row first.
    juce::Image lastFrame()
    {
        const std::lock_guard<std::mutex> lock (captureMutex);
        // A cleared 1 by 1 image is returned until a frame has been captured.
        juce::Image image (juce::Image::RGB, std::max (1, captureSize.x), std::max (1, captureSize.y), true);
        for (int y = 0; y < captureSize.y; ++y)
            for (int x = 0; x < captureSize.x; ++x)
            {
                // GL rows run bottom first, so image row y reads GL row `captureSize.y - 1 - y`.
                const auto* p = capture.data() + 4 * ((size_t) (captureSize.y - 1 - y) * (size_t) captureSize.x + (size_t) x);
                image.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2]));
            }
        return image;
    }

    // Asks for frames until the view has drawn `count` more.
    bool drawFrames (int count = 1)
    {
        // The target is counted from the current draw count, so earlier frames do not count toward
        // it.
        const int target = view.framesDrawn.load() + count;
        return runMessageLoopUntil ([&]
        {
            // Continuous repainting is off, so each poll asks for a repaint itself, for up to 5 s.
            context.triggerRepaint();
            return view.framesDrawn.load() >= target;
        }, 5000);
    }

    GLSLGrainVisualizer& view;
    juce::OpenGLContext& context;
    // These flags and counters are written on one thread and read on another, so they are atomics.
    std::atomic<bool> zeroViewport { false };
    std::atomic<GLenum> creationError { GL_NO_ERROR }, renderError { GL_NO_ERROR }, closingError { GL_NO_ERROR };
    std::atomic<int> creations { 0 }, renders { 0 };

private:
    std::mutex captureMutex;
    std::vector<juce::uint8> capture;
    juce::Point<int> captureSize;
};

// Declaration order is construction order: the view needs the context, both positions, the theme
// and the receiver, and the host needs the view. On destruction the window goes first, then the
// host, which detaches the context before the view is destroyed.
struct Rig
{
    explicit Rig (float position = 0.5f) : position1 (positionParameter ("position 1", position)) {}

    void attach()
    {
        // The window is created before `attachTo`, so the host is on screen when the context
        // attaches.
        window = std::make_unique<ScopedDesktopWindow> (host, juce::Rectangle<int> (100, 100, 320, 160));
        host.context.attachTo (host);
    }
    bool waitForContext()
    {
        return runMessageLoopUntil ([&] { return view.ready.load(); }, 5000);
    }

    ThemeRig theme;
    // The receiver's clock reads `now` in milliseconds, so a test moves grain time forward only by
    // changing it.
    double now = 1000.0;
    GrainReceiver receiver { [this] { return now; } };
    std::unique_ptr<QuenloftCore::MPF> position1;
    std::unique_ptr<QuenloftCore::MPF> position2 = positionParameter ("position 2", 0.25f);
    juce::OpenGLContext context;
    GLSLGrainVisualizer view { context, *position1, *position2, theme.source, receiver };
    Host host { view, context };
    std::unique_ptr<ScopedDesktopWindow> window;
};

int channelSum (juce::Colour c)
{
    // The sum ranges from 0 to 765 and is used as a rough brightness.
    return c.getRed() + c.getGreen() + c.getBlue();
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// This returns the share of a row's pixels that lie within `tolerance` of `colour` in every
// channel.
double fractionNear (const juce::Image& image, int y, juce::Colour colour, int tolerance)
{
    int hits = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        hits += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return (double) hits / image.getWidth();
}

// Distance of two rows, the largest channel difference over the row.
int rowDifference (const juce::Image& image, int y1, int y2)
{
    int largest = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto a = image.getPixelAt (x, y1), b = image.getPixelAt (x, y2);
        largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                              std::abs (a.getBlue() - b.getBlue()) });
    }
    return largest;
}

std::vector<float> levels (float value)
{
    // This gives one value for each block of the waveform.
    return std::vector<float> ((size_t) GrainReceiver::numBlocks, value);
}

// The waveform picture computed on the CPU, in double precision, for comparison with the shader.
struct Reference
{
    using Vec = std::array<double, 3>;

    std::array<float, GrainReceiver::numBlocks> levels1 {}, levels2 {}, access1 {}, access2 {};
    double position1 = 0.0, position2 = 0.0;
    bool twoSamples = false;
    Vec border {}, positionColour {};
    // There are five colours per slot. The ramp uses entries 1 to 4, and `slot1[0]` is the base
    // that both slots blend from.
    std::array<Vec, 5> slot1 {}, slot2 {};
    // This is taken from the alpha of theme colour 60 and scales the base blend weight.
    double baseMix = 0.0;

    static Vec rgb (juce::Colour c) { return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue() }; }
    static Vec mix (const Vec& a, const Vec& b, double t)
    {
        return { a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t };
    }
    static double smoothstep (double e0, double e1, double x)
    {
        // The input is clamped to 0 to 1 and then eased with the cubic 3t² - 2t³, as GLSL's
        // `smoothstep` does.
        const double t = std::clamp ((x - e0) / (e1 - e0), 0.0, 1.0);
        return t * t * (3.0 - 2.0 * t);
    }
    static double catmull (double q0, double q1, double q2, double q3, double t)
    {
        // This is the Catmull-Rom spline: it passes through `q1` at t = 0 and `q2` at t = 1.
        return 0.5 * ((2.0 * q1) + (q2 - q0) * t + (2.0 * q0 - 5.0 * q1 + 4.0 * q2 - q3) * t * t
                      + (3.0 * q1 - q0 - 3.0 * q2 + q3) * t * t * t);
    }
    // Negative values become 0, and the fourth root lifts quiet levels before `tanh` caps them.
    // For example, a level of 1 gives tanh(1.5), about 0.905, and 0.0625 gives tanh(0.75), about
    // 0.635.
    static double level (double v) { return std::tanh (1.5 * std::pow (std::max (v, 0.0), 0.25)); }

    // One slot's colour at uv; noise collects the most the grain sparkle could add.
    Vec slotPicture (double u, double v, int slot, double dither, double& noise) const
    {
        const auto& l = slot == 1 ? levels1 : levels2;
        const auto& ac = slot == 1 ? access1 : access2;
        // The indices clamp to 0..349, so the reference treats the waveform as 350 blocks across
        // the width.
        auto L = [&] (int i) { return (double) l[(size_t) std::clamp (i, 0, 349)]; };
        auto acc = [&] (int i) { return 0.5 * ac[(size_t) std::clamp (i, 0, 349)]; };

        // `m` is the position in blocks. For example, u = 0.5 gives m = 175, so p = 175 and t = 0.
        const double m = 350.0 * u;
        const int p = (int) std::trunc (m);
        const double t = m - std::floor (m);
        auto glow = [&] (int i) { return level (L (i)) * (0.5 + 0.25 * acc (i)); };
        double w = 0.0;
        // The glow spline is computed only where all four of its points lie inside the blocks;
        // elsewhere it is 0. The result is clamped to 0..1.
        if (p - 1 >= 0 && p + 3 <= 349)
            w = 2.0 * catmull (glow (p - 1), glow (p), glow (p + 1), glow (p + 3), t);
        w = std::clamp (w, 0.0, 1.0);
        double a = 0.0;
        if (p >= 0 && p + 1 <= 349)
            a = acc (p) + (acc (p + 1) - acc (p)) * t;
        a *= a;
        auto plain = [&] (int i) { return 0.5 * level (L (i)); };
        const double h = catmull (plain (p - 1), plain (p), plain (p + 1), plain (p + 3), t);

        // `h` is the band's half-height at u. `d` is positive inside the band, and the access term
        // widens the band where grains have played.
        double d = h - std::abs (0.5 - v) + 0.25 * a;
        d = smoothstep (0.02 - 0.21 * a, 0.08, d);
        d = (d + 0.03) * 1.51;

        // `value` runs along a three-segment ramp. For example, 0.5 gives f = 1.5, halfway between
        // `k[1]` and `k[2]`.
        const double value = std::clamp (std::tanh (1.25 * w * d), 0.0, 1.0);
        const double f = 3.0 * value;
        const auto& c = slot == 1 ? slot1 : slot2;
        // Slots 1 and 2 take their last two ramp colours in opposite order.
        const Vec k[4] = { c[1], c[2], slot == 1 ? c[4] : c[3], slot == 1 ? c[3] : c[4] };
        const Vec ramp = f < 1.0 ? mix (k[0], k[1], f) : (f < 2.0 ? mix (k[1], k[2], f - 1.0) : mix (k[2], k[3], f - 2.0));

        const double weight = baseMix * d + 0.811 * d * std::tanh (1.5 * std::sqrt (a));
        // This is the most the shader's pseudo-random sparkle could add at this point; it is used
        // only to widen the tolerance.
        noise = weight * a * d * 0.82;
        Vec colour = mix (slot1[0], ramp, weight);

        const double pos = slot == 1 ? position1 : position2;
        // `s` is 1 within 0.0005 of the position and 0 beyond 0.0015. Across 280 px, 0.0015 is
        // about 0.42 px, which is why the pixel test skips the line's columns.
        const double s = 1.0 - smoothstep (0.0005, 0.0015, std::abs (pos - u));
        colour = mix (colour, positionColour, 0.5 * std::tanh (s));
        // `e` is 1 on the top and bottom edges and 0 at the middle, and it is squared before
        // blending toward the border colour.
        const double e = 1.0 - 2.0 * std::min (std::abs (v), std::abs (1.0 - v));
        colour = mix (colour, border, e * e);
        // The dither offset fades out in the outermost rows, where `abs(2v - 1)` rises past 0.94.
        const double add = (1.0 - smoothstep (0.94, 1.0, std::abs (2.0 * v - 1.0))) / 255.0 * dither;
        return { colour[0] + add, colour[1] + add, colour[2] + add };
    }

    // The pixel at column x, row y counted from the top, of a view w x h; tolerance grows with the
    // sparkle, whose pseudo-random value the CPU cannot repeat bit for bit.
    std::pair<juce::Colour, int> pixel (int x, int yTop, int w, int h) const
    {
        // This is a 4 by 4 ordered-dither (Bayer) matrix, indexed by the low two bits of x and y.
        static const int bayer[16] = { 0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5 };
        // Rows are counted from the bottom, as they are in GL.
        const int y = h - 1 - yTop;
        const double dither = bayer[(x & 3) + 4 * (y & 3)] / 16.0;
        Vec sum {};
        double noise = 0.0;
        // Each pixel is the mean of 16 subsamples on a 4 by 4 grid inside it.
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
            {
                const double u = (x + 0.5) / w + sx / (4.0 * w);
                const double v = (y + 0.5) / h + sy / (4.0 * h);
                double n1 = 0.0, n2 = 0.0;
                Vec c = slotPicture (u, v, 1, dither, n1);
                if (twoSamples)
                {
                    // Slot 2 takes the bottom half, where v is small and 1 - v is near 1. The two
                    // slots blend across a band from 0.47 to 0.53.
                    const double seam = smoothstep (0.47, 0.53, 1.0 - v);
                    c = mix (c, slotPicture (u, v, 2, dither, n2), seam);
                    n1 = n1 + (n2 - n1) * seam;
                }
                for (int i = 0; i < 3; ++i)
                    sum[(size_t) i] += c[(size_t) i] / 16.0;
                noise += n1 / 16.0;
            }
        auto byte = [] (double c) { return (juce::uint8) std::lround (std::clamp (c, 0.0, 1.0) * 255.0); };
        // The tolerance is 3, plus the sparkle bound in byte units, rounded up.
        return { juce::Colour (byte (sum[0]), byte (sum[1]), byte (sum[2])), 3 + (int) std::ceil (noise * 255.0) };
    }
};
} // namespace

TEST (GLSLGrainVisualizerDisplayTest, LinksTheProgramAndDrawsBorderAndPositionLine)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig (0.5f);
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    // Two frames are drawn before the check, so the frame read back is not the first one after
    // context creation.
    ASSERT_TRUE (rig.host.drawFrames (2));

    EXPECT_TRUE (rig.view.programLinked.load()) << rig.view.shaderProgram.lastError;
    EXPECT_EQ (rig.host.creationError.load(), (GLenum) GL_NO_ERROR);
    EXPECT_EQ (rig.host.renderError.load(), (GLenum) GL_NO_ERROR);

    const auto frame = rig.host.lastFrame();
    saveSnapshot (frame, "GLSLGrainVisualizer_oneSample");
    ASSERT_EQ (frame.getWidth(), Host::viewW);
    ASSERT_EQ (frame.getHeight(), Host::viewH);

    const auto border = rig.theme.source.colour (41);
    // The top and bottom rows must be at least 95% border colour, within 8 per channel.
    EXPECT_GT (fractionNear (frame, 0, border, 8), 0.95);
    EXPECT_GT (fractionNear (frame, frame.getHeight() - 1, border, 8), 0.95);

    // The position line is the brightest column of the middle row.
    const int middle = frame.getHeight() / 2;
    int brightest = 0;
    for (int x = 0; x < frame.getWidth(); ++x)
        if (channelSum (frame.getPixelAt (x, middle)) > channelSum (frame.getPixelAt (brightest, middle)))
            brightest = x;
    // A position of 0.5 puts the line at column 140, give or take one.
    EXPECT_NEAR (brightest, Host::viewW / 2, 1);

    // One sample fills the whole height, mirrored about the middle.
    EXPECT_LE (rowDifference (frame, 25, frame.getHeight() - 1 - 25), 3);
}

TEST (GLSLGrainVisualizerDisplayTest, PixelsMatchAReferenceOfThePicture)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig (0.8f);
    Reference ref;
    for (int i = 0; i < GrainReceiver::numBlocks; ++i)
    {
        // Slot 1 gets a smooth sine-shaped waveform and slot 2 a sawtooth repeating every 9
        // blocks. Grains have played over blocks 60 to 139 in slot 1 and 200 to 259 in slot 2.
        ref.levels1[(size_t) i] = 0.15f * (1.0f + std::sin ((float) i * 0.07f));
        ref.levels2[(size_t) i] = 0.02f * (float) (i % 9);
        ref.access1[(size_t) i] = i >= 60 && i < 140 ? 0.3f : 0.0f;
        ref.access2[(size_t) i] = i >= 200 && i < 260 ? 0.2f : 0.0f;
    }
    ref.position1 = 0.8;
    ref.position2 = 0.25;
    ref.twoSamples = true;
    auto& source = rig.theme.source;
    ref.border = Reference::rgb (source.colour (41));
    for (int i = 0; i < 5; ++i)
    {
        ref.slot1[(size_t) i] = Reference::rgb (source.colour (48 + i));
        ref.slot2[(size_t) i] = Reference::rgb (source.colour (53 + i));
    }
    ref.positionColour = Reference::rgb (source.colour (59));
    // The reference takes its colours from the same theme entries the view is given.
    ref.baseMix = source.colour (60).getAlpha() / 255.0;

    // The waveforms are set before `attach`, so the first frame already shows them.
    rig.view.setWaveform (1, std::vector<float> (ref.levels1.begin(), ref.levels1.end()));
    rig.view.setWaveform (2, std::vector<float> (ref.levels2.begin(), ref.levels2.end()));
    rig.view.uses2Samples = 1;
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    ASSERT_TRUE (rig.host.drawFrames());
    // The clock stands still, so the next frame keeps this glow as it is.
    rig.receiver.editFrame ([&] (GrainReceiver::Frame& f)
                            {
                                std::copy (ref.access1.begin(), ref.access1.end(), f.access1.begin());
                                std::copy (ref.access2.begin(), ref.access2.end(), f.access2.begin());
                            });
    ASSERT_TRUE (rig.host.drawFrames());
    const auto frame = rig.host.lastFrame();
    saveSnapshot (frame, "GLSLGrainVisualizer_reference");

    int checked = 0;
    // The grid samples 13 columns (3 to 279, step 23) and 15 rows (0 to 98, step 7). Column 72
    // lies within 3 px of the second line at 70 and is skipped, which leaves 180 checks.
    for (int x = 3; x < Host::viewW; x += 23)
        for (int y = 0; y < Host::viewH; y += 7)
        {
            if (std::abs (x - 0.8 * Host::viewW) < 3 || std::abs (x - 0.25 * Host::viewW) < 3)
                continue; // the position lines are narrower than a pixel: left to the line test
            const auto [expected, tolerance] = ref.pixel (x, y, Host::viewW, Host::viewH);
            EXPECT_TRUE (coloursClose (frame.getPixelAt (x, y), expected, tolerance)) << "x " << x << " y " << y;
            ++checked;
        }
    EXPECT_GT (checked, 150);
}

TEST (GLSLGrainVisualizerDisplayTest, SilentSlotsShowNoBandAndASecondSampleTakesTheLowerHalf)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig (0.9f);
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    ASSERT_TRUE (rig.host.drawFrames());

    // All levels 0: the rows between the border shading are one flat colour, away from the line.
    auto silent = rig.host.lastFrame();
    // Column 40 is far from the position line at 0.9, which falls near column 252.
    const int x = 40;
    EXPECT_LE (std::abs (channelSum (silent.getPixelAt (x, 40)) - channelSum (silent.getPixelAt (x, 50))), 6);

    rig.view.setWaveform (1, levels (1.0f));
    ASSERT_TRUE (rig.host.drawFrames());
    const auto loud = rig.host.lastFrame();
    saveSnapshot (loud, "GLSLGrainVisualizer_loudSlot1");
    // A full level in slot 1 must change row 45 by more than 30 in the channel sum.
    EXPECT_GT (std::abs (channelSum (loud.getPixelAt (x, 45)) - channelSum (silent.getPixelAt (x, 45))), 30);
    // Rows 30 and 69 mirror each other, so with one sample the band is symmetric.
    EXPECT_LE (rowDifference (loud, 30, loud.getHeight() - 1 - 30), 3);

    // Slot 2 loaded but silent: the band stays above the middle and the lower half turns silent.
    rig.view.uses2Samples = 1;
    ASSERT_TRUE (rig.host.drawFrames());
    const auto two = rig.host.lastFrame();
    saveSnapshot (two, "GLSLGrainVisualizer_twoSamples");
    // Row 40 and row 59 mirror each other about the middle.
    const int upper = 40, lower = two.getHeight() - 1 - upper;
    EXPECT_LE (std::abs (channelSum (two.getPixelAt (x, upper)) - channelSum (loud.getPixelAt (x, upper))), 3);
    EXPECT_LE (std::abs (channelSum (two.getPixelAt (x, lower)) - channelSum (silent.getPixelAt (x, lower))), 3);
    EXPECT_GT (rowDifference (two, upper, lower), 30);
}

TEST (GLSLGrainVisualizerDisplayTest, UploadsTheOldestTwentyGrainsAndGlowsWhereTheyPlay)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig (0.0f);
    // The waveform is kept faint, so the glow's change stands out against it.
    rig.view.setWaveform (1, levels (0.05f));
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    ASSERT_TRUE (rig.host.drawFrames());
    // Before any grain arrives, every grain slot holds -1.
    for (float v : rig.view.grainXs)
        EXPECT_EQ (v, -1.0f);
    const auto before = rig.host.lastFrame();

    // 25 grains are created with ids 0 to 24, at x values rising by 0.001 from 0.5, all starting
    // at the current clock time.
    for (int i = 0; i < 25; ++i)
        rig.receiver.grainCreated (i, 0.5f + 0.001f * (float) i, 0.0f, 1000.0f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f, 0.5f, 0.7f,
                                   rig.now * 0.001, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    // The clock moves on by about 33.3 ms, the same as 2000/60.
    rig.now += 2000.0 / 60.0;
    ASSERT_TRUE (rig.host.drawFrames());

    const auto live = rig.receiver.snapshot().activeGrains;
    ASSERT_EQ (live.size(), 25u);
    // Only the first 20 live grains, in the snapshot's order, reach the view's arrays.
    for (size_t i = 0; i < 20; ++i)
    {
        const auto& g = live[i];
        EXPECT_EQ (g.id, (int) i);
        EXPECT_EQ (rig.view.grainXs[i], g.x);
        // The view receives the difference `bigY - smallY` and the product `transparency * gain`,
        // not the raw values.
        EXPECT_EQ (rig.view.grainBigYs[i], g.bigY - g.smallY);
        EXPECT_EQ (rig.view.grainTransparencies[i], g.transparency * g.gain);
    }

    // The glow brightens the stretch the grains played over (around the middle), not the edges.
    const auto glowing = rig.host.lastFrame();
    saveSnapshot (glowing, "GLSLGrainVisualizer_glow");
    // Row 45 lies inside the band, 5 px above the middle.
    const int y = Host::viewH / 2 - 5;
    // Column 142 is within the stretch the grains covered, from 0.5 to 0.524 of the width.
    const int played = (int) (0.51f * Host::viewW);
    EXPECT_GT (std::abs (channelSum (glowing.getPixelAt (played, y)) - channelSum (before.getPixelAt (played, y))), 20);
    // Column 30 is far from the grains, so it must stay within 3 of its earlier value.
    EXPECT_LE (std::abs (channelSum (glowing.getPixelAt (30, y)) - channelSum (before.getPixelAt (30, y))), 3);
}

TEST (GLSLGrainVisualizerDisplayTest, ThemeChangesReachTheNextFrame)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig;
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    ASSERT_TRUE (rig.host.drawFrames());
    EXPECT_GT (fractionNear (rig.host.lastFrame(), 0, rig.theme.source.colour (0, 41), 8), 0.95);

    rig.theme.setTheme (1);
    // The theme change reaches the view through messages, so they are drained before the next
    // frame is drawn.
    ASSERT_TRUE (drainMessages());
    ASSERT_TRUE (rig.host.drawFrames());
    EXPECT_GT (fractionNear (rig.host.lastFrame(), 0, rig.theme.source.colour (1, 41), 8), 0.95);
}

TEST (GLSLGrainVisualizerDisplayTest, DrawsOnlyWithObjectsPermissionAndAnArea)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig;
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    ASSERT_TRUE (rig.host.drawFrames());
    // This is the clock time the receiver last stepped to; it is the reference for the held-back
    // checks.
    const double stepped = rig.receiver.snapshot().lastFrameTime;

    // Held back (a dialog or the off overlay): frames come, the view neither draws nor steps.
    rig.view.displayAllowed = false;
    rig.now += 100.0;
    const int drawn = rig.view.framesDrawn.load();
    const int renders = rig.host.renders.load();
    // Waiting for more than two render callbacks shows that frames kept coming even though nothing
    // was drawn.
    ASSERT_TRUE (runMessageLoopUntil ([&] { rig.host.context.triggerRepaint(); return rig.host.renders.load() > renders + 2; }, 5000));
    EXPECT_EQ (rig.view.framesDrawn.load(), drawn);
    EXPECT_EQ (rig.receiver.snapshot().lastFrameTime, stepped);

    // No area: the same.
    rig.view.displayAllowed = true;
    // With `displayAllowed` on again, the empty viewport alone must still keep the view from
    // drawing and from stepping the clock.
    rig.host.zeroViewport = true;
    const int renders2 = rig.host.renders.load();
    ASSERT_TRUE (runMessageLoopUntil ([&] { rig.host.context.triggerRepaint(); return rig.host.renders.load() > renders2 + 2; }, 5000));
    EXPECT_EQ (rig.view.framesDrawn.load(), drawn);
    EXPECT_EQ (rig.receiver.snapshot().lastFrameTime, stepped);

    rig.host.zeroViewport = false;
    ASSERT_TRUE (rig.host.drawFrames());
    // Once drawing resumes, the receiver steps straight to the current `now`.
    EXPECT_EQ (rig.receiver.snapshot().lastFrameTime, rig.now);
}

TEST (GLSLGrainVisualizerDisplayTest, DetachAndAttachBuildEverythingAgain)
{
    QUENLOFT_REQUIRE_DISPLAY();
    Rig rig;
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    ASSERT_TRUE (rig.host.drawFrames());

    for (int cycle = 0; cycle < 2; ++cycle)
    {
        rig.host.context.detach();
        // Detaching clears both `ready` and `programLinked`, so each attach must build everything
        // again.
        EXPECT_FALSE (rig.view.ready.load());
        EXPECT_FALSE (rig.view.programLinked.load());
        EXPECT_EQ (rig.host.closingError.load(), (GLenum) GL_NO_ERROR);

        rig.host.context.attachTo (rig.host);
        ASSERT_TRUE (rig.waitForContext());
        ASSERT_TRUE (rig.host.drawFrames());
        EXPECT_TRUE (rig.view.programLinked.load());
    }
    // Three creations are the first attach plus two cycles.
    EXPECT_EQ (rig.host.creations.load(), 3);
    EXPECT_EQ (rig.host.creationError.load(), (GLenum) GL_NO_ERROR);
    EXPECT_EQ (rig.host.renderError.load(), (GLenum) GL_NO_ERROR);
}

TEST (GLSLGrainVisualizerDisplayTest, KeepsFramesComingWhileGrainsOrGlowRemain)
{
    QUENLOFT_REQUIRE_DISPLAY();
    // The grains' clock moves one frame at each frame the view draws, however fast or slowly the
    // frames come: only the view's own frames can take a grain through its life.
    std::atomic<int> framesStepped { 0 };
    ThemeRig theme;
    // Each call to the clock moves it on by one frame, so grain time passes only as often as the
    // receiver reads the clock.
    GrainReceiver receiver ([&framesStepped] { return (framesStepped.fetch_add (1) + 1) * GrainReceiver::frameMs; });
    auto position1 = positionParameter ("position 1", 0.5f);
    auto position2 = positionParameter ("position 2", 0.5f);
    juce::OpenGLContext context;
    GLSLGrainVisualizer view (context, *position1, *position2, theme.source, receiver);
    Host host (view, context);
    ScopedDesktopWindow window (host, { 100, 100, 320, 160 });
    host.context.attachTo (host);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return view.ready.load(); }, 5000));
    ASSERT_TRUE (host.drawFrames());

    // The window system may still ask for a late repaint; a view that kept asking for frames by
    // itself would never leave a quiet spell of 250 ms.
    auto fallsQuiet = [&]
    {
        // This allows up to 12 spells of 250 ms, about 3 s in all, to find a spell with no new
        // frame.
        for (int attempt = 0; attempt < 12; ++attempt)
        {
            const int before = view.framesDrawn.load();
            runMessageLoopFor (250);
            if (view.framesDrawn.load() == before)
                return true;
        }
        return false;
    };

    // Nothing held: no frames.
    ASSERT_TRUE (fallsQuiet());
    const int quiet = view.framesDrawn.load();

    // A grain of 100 ms (six frames) arrives: frames follow without any repaint until its glow
    // has faded. Grain and glow move on only as frames step the clock, so their end shows that
    // frames kept coming for the grain's whole life and after it.
    const double lifeFrames = 100.0 / GrainReceiver::frameMs;
    // This is the clock's current time in seconds, so the grain starts now.
    const double nowSeconds = framesStepped.load() * GrainReceiver::frameMs * 0.001;
    receiver.grainCreated (0, 0.5f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.5f, nowSeconds, 0.0f, 1.0f, 0.0f, 1.0f,
                           0.0f);
    // This waits, for up to 60 s, until the receiver no longer wants frames: the grain and its
    // glow have both ended.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! receiver.needsFrames(); }, 60000));
    // At least a grain's life of frames must have been drawn with no repaint requested by the
    // test.
    EXPECT_GE (view.framesDrawn.load() - quiet, lifeFrames);
    EXPECT_TRUE (fallsQuiet());
}

TEST (GLSLGrainVisualizerDisplayTest, AProgramThatDoesNotLinkIsLoggedAndDrawsNothing)
{
    QUENLOFT_REQUIRE_DISPLAY();
    CapturingLogger logger;
    // The logger is installed before the view exists, so the report of the failed build is
    // captured.
    juce::Logger::setCurrentLogger (&logger);

    Rig rig;
    // The fragment source is replaced before `attach`, so the very first build refers to an
    // undefined name and fails.
    rig.view.shaderProgram.fragmentSource = "#version 330 core\nout vec4 finalColor;\nvoid main() { finalColor = undefinedThing; }\n";
    rig.attach();
    ASSERT_TRUE (rig.waitForContext());
    const int renders = rig.host.renders.load();
    // Several renders go by with the failed program, so the single-report check below has renders
    // to repeat in.
    ASSERT_TRUE (runMessageLoopUntil ([&] { rig.host.context.triggerRepaint(); return rig.host.renders.load() > renders + 2; }, 5000));

    // The logger is uninstalled before the local logger goes out of scope.
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_FALSE (rig.view.programLinked.load());
    EXPECT_EQ (rig.view.framesDrawn.load(), 0);
    EXPECT_FALSE (rig.receiver.snapshot().hasLastFrame);
    EXPECT_TRUE (rig.view.shaderProgram.lastError.isNotEmpty());
    int reports = 0;
    for (const auto& m : logger.all())
        reports += m.contains ("shader program did not build") ? 1 : 0;
    // Exactly one report must appear despite the several renders.
    EXPECT_EQ (reports, 1);
}
} // namespace quenloft_test
