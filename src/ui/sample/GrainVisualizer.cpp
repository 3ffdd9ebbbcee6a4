#include "ui/sample/GrainVisualizer.h"

#include <cmath>

GrainVisualizer::GrainVisualizer (SourceInfo& s, GrainReceiver& r) : sourceInfo (s), receiver (r)
{
    setInterceptsMouseClicks (false, false);
    ticks.start();
}

GrainVisualizer::~GrainVisualizer()
{
    ticks.stop();
}

void GrainVisualizer::setAnimating (bool shouldAnimate)
{
    shouldAnimate ? ticks.start() : ticks.stop();
}

bool GrainVisualizer::timerCallback()
{
    // Hidden (OpenGL draws the grains, or another view is shown), it would wait for a paint that
    // never comes.
    if (! TimerService::visibleToTheTop (*this) || (idle && receiver.getNumGrainsHeld() == 0))
        return false;
    repaint();
    return true;
}

juce::uint8 GrainVisualizer::markerAlpha (float transparency, float gain) noexcept
{
    // Written so that a transparency that is not a number stays one, and draws nothing.
    const float capped = transparency > 1.0f ? 1.0f : transparency;
    const float o = 0.65f * 0.5f * std::sqrt (capped * gain);
    if (! (o > 0.0f))
        return 0;
    if (o >= 1.0f)
        return 255;
    return (juce::uint8) std::nearbyint (o * 255.0f);
}

void GrainVisualizer::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Colour colour;
    if (flipped)
    {
        g.addTransform (juce::AffineTransform::verticalFlip (h));
        colour = sourceInfo.colour (11);
    }
    else
    {
        colour = sourceInfo.colour (5);
    }

    const auto draw = [&] (const GrainReceiver::Frame& frame)
    {
        if (frame.activeGrains.empty())
        {
            idle = true;
            return;
        }

        const auto half = (float) (markerSize / 2);
        const auto big = (float) (markerSize - 1);
        for (const auto& grain : frame.activeGrains)
        {
            const float gx = (flipped ? grain.x2 : grain.x) * w;
            g.setColour (colour.withAlpha (markerAlpha (grain.transparency, grain.gain)));
            g.fillRoundedRectangle (gx - half, grain.bigY * h - half, big, big, 1.0f);
            g.fillRect (gx - 0.1f, std::min (grain.bigY, grain.smallY) * h, 2.0f,
                        std::abs (grain.smallY - grain.bigY) * h);
            g.fillRoundedRectangle (gx - 3.0f, grain.smallY * h - 3.0f, 6.0f, 6.0f, 1.0f);
        }
    };

    // The mirrored view of slot 2 draws the frame the first view stepped.
    if (flipped)
        receiver.readFrame (draw);
    else
        receiver.advanceFrame (draw);
}
