/*
 * Turns the level follower's two linear peaks into bar ends and paints them. meterPosition maps a
 * level onto the 0 to 1 scale; barEnds and paint each multiply that by the width. tick compares
 * the ends with the last pair held in shown and repaints only when they move. The tick driver
 * starts in the constructor and again in soundMayStart, and tick stops it once both ends are 0.
 * paint reads the levels again itself, so what it draws comes from the follower at paint time, not
 * from the pair tick compared.
 */
#include "ui/sample/LevelMeterComponent.h"

#include <cmath>

LevelMeterComponent::LevelMeterComponent (LevelControl& control, SourceInfo& source)
    : levelControl (control), sourceInfo (source)
{
    ticks.start();
}

LevelMeterComponent::~LevelMeterComponent()
{
    ticks.stop();
}

void LevelMeterComponent::soundMayStart()
{
    // Restarts the ticks that tick stopped on silence, so the next sound is seen.
    ticks.start();
    ticks.wake();
}

std::pair<int, int> LevelMeterComponent::barEnds() const noexcept
{
    // A negative width is treated as 0, which puts both ends at 0.
    const int W = juce::jmax (getWidth(), 0);
    // Below -60 dB the position is negative: nothing is filled, as at 0.
    return { juce::jmax (0, (int) (meterPosition (levelControl.getLevel (0)) * (float) W)),
             juce::jmax (0, (int) (meterPosition (levelControl.getLevel (1)) * (float) W)) };
}

bool LevelMeterComponent::tick()
{
    // 20 looks a second are plenty for a meter.
    if (++tickCount % 3 != 0)
        return true;

    const auto ends = barEnds();
    const bool moved = shown.changedTo (ends);
    if (moved)
        repaint();
    // Both bars at 0 means silence. The ticks stop until soundMayStart. When the ends have just
    // reached 0, the repaint above has already drawn the empty bars.
    if (ends == std::pair<int, int> (0, 0))
        ticks.stop();
    return moved;
}

float LevelMeterComponent::meterPosition (float level) noexcept
{
    // A NaN level fails the test and lands here too.
    if (! (level > 0.0f))
        return 0.0f;
    // Worked values: a level of 1 gives 0 dB, so (0 + 60) / 60 = 1. A level of 0.1 gives -20 dB,
    // so 40 / 60 ≈ 0.667. A level of 0.001 gives -60 dB, so 0. Levels above 1 go past 1.
    return (20.0f * std::log10 (level) + 60.0f) / 60.0f;
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const float m0 = meterPosition (levelControl.getLevel (0));
    const float m1 = meterPosition (levelControl.getLevel (1));

    const int w = getWidth();
    const int W = juce::jmax (w, 0);
    const int H = juce::jmax (getHeight() - 2, 0);
    // H is split into two bars with 2 px gaps. For a height of 31: H = 29, half = 14, top = 12,
    // bottom = 13. The upper bar starts at y 2 and the lower one at y 16.
    const int half = juce::jmin (H, (int) ((float) H * 0.5f));
    const int bw = juce::jmax (w - 2, 0);
    const int top = juce::jmax (half - 2, 0);
    const int bottom = juce::jmax (H - half - 2, 0);

    const auto line = sourceInfo.paletteColour (2).withAlpha ((juce::uint8) 0x66);
    g.setColour (line);
    g.drawRect (juce::Rectangle<float> (0.0f, 2.0f, (float) bw, (float) top), 1.0f);
    g.drawRect (juce::Rectangle<float> (0.0f, (float) (half + 2), (float) bw, (float) bottom), 1.0f);

    // Truncation toward zero keeps a level below -60 dB from filling anything.
    const int x0 = (int) (m0 * (float) W);
    const int x1 = (int) (m1 * (float) W);
    g.setColour (sourceInfo.paletteColour (1).withAlpha ((juce::uint8) 0x66));
    g.fillRect (juce::Rectangle<int> (0, 2, x0, top));
    g.fillRect (juce::Rectangle<int> (0, half + 2, x1, bottom));

    g.setColour (line);
    g.drawLine ((float) x0, 2.0f, (float) x0, (float) (top + 2), 1.0f);
    g.drawLine ((float) x1, (float) (half + 2), (float) x1, (float) (half + 2 + bottom), 1.0f);

    g.setColour (sourceInfo.paletteColour (0).withAlpha ((juce::uint8) 0x80));
    g.setFont (juce::Font (7.0f, juce::Font::plain));
    static const char* const labels[] = { "-60", "-48", "-36", "-24", "-12" };
    for (int k = 0; k < 5; ++k)
    {
        // The five labels stand a fifth of the width apart, 12 dB each, with x truncated to a
        // whole pixel. For W = 200 they sit at 0, 40, 80, 120 and 160.
        const float x = (float) (int) ((float) k * (float) W / 5.0f);
        g.drawText (labels[k], juce::Rectangle<float> (x, 1.0f, 20.0f, 10.0f), juce::Justification::left, true);
    }
}
