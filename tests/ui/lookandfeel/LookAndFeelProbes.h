#pragma once

#include "support/UiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace quenloft_test
{
// A bare component whose paint is a look-and-feel call, for operations that the framework's own
// widgets do not reach (rows the pack chooser paints itself, thumbs with chosen positions).
class PaintedBy : public juce::Component
{
public:
    PaintedBy (int width, int height, std::function<void (juce::Graphics&)> paintWith)
        : paintFunction (std::move (paintWith))
    {
        setSize (width, height);
    }

    void paint (juce::Graphics& g) override { paintFunction (g); }

private:
    std::function<void (juce::Graphics&)> paintFunction;
};

inline juce::Image paintImage (int width, int height, std::function<void (juce::Graphics&)> paintWith, float scale = 1.0f)
{
    PaintedBy painter (width, height, std::move (paintWith));
    return renderComponent (painter, juce::Colours::transparentBlack, scale);
}

// The most opaque pixel of an area: the colour of the ink drawn there (anti-aliased edges of
// text and strokes are fainter). Transparent when nothing is drawn.
inline juce::Colour inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour ink = juce::Colours::transparentBlack;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() > ink.getAlpha())
                ink = c;

    return ink;
}

// True when nothing at all is drawn in the area.
inline bool blank (const juce::Image& image, juce::Rectangle<int> area)
{
    return inkIn (image, area).getAlpha() == 0;
}
} // namespace quenloft_test

namespace quenloft_test
{
// The ink of an area has the colour's red, green and blue and at most its alpha (text and thin
// strokes cover few pixels whole), and at least half of that alpha.
inline ::testing::AssertionResult inkMatches (const juce::Image& image, juce::Rectangle<int> area, juce::Colour expected, int tolerance = 4)
{
    const auto ink = inkIn (image, area);
    const bool rgbClose = std::abs (ink.getRed() - expected.getRed()) <= tolerance
                          && std::abs (ink.getGreen() - expected.getGreen()) <= tolerance
                          && std::abs (ink.getBlue() - expected.getBlue()) <= tolerance;
    const bool alphaClose = ink.getAlpha() <= expected.getAlpha() + tolerance && ink.getAlpha() * 2 >= expected.getAlpha();

    if (rgbClose && alphaClose)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "ink " << ink.toDisplayString (true) << " in " << area.toString()
                                         << ", expected " << expected.toDisplayString (true);
}
} // namespace quenloft_test

namespace quenloft_test
{
// Snapshots of transparent drawings are easier to look at over the editor's background.
inline void saveSnapshotOn (const juce::Image& image, juce::Colour background, const juce::String& name)
{
    juce::Image composed (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    juce::Graphics g (composed);
    g.fillAll (background);
    g.drawImageAt (image, 0, 0);
    saveSnapshot (composed, name);
}
} // namespace quenloft_test

namespace quenloft_test
{
// The smallest rectangle holding every pixel drawn in the area.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> bounds;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
} // namespace quenloft_test
