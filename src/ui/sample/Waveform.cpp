/*
 * Draws the loaded samples' level outlines as rounded bars behind two position sliders and two
 * grain views that all cover its whole area, and turns clicks and drags into a position value. The
 * owner fills waveformData1 and waveformData2. The layout follows that data only at the next
 * resized(), which splits the sliders and shows the second grain view only while waveformData2 has
 * a count. paint() picks the bar mode from the same test.
 */
#include "ui/sample/Waveform.h"

#include "params/Parameters.h"
#include "processor/GrainReceiver.h"

#include <cmath>

Waveform::Waveform (SourceInfo& source, GrainReceiver& receiver, QuenloftCore::MPF& position1,
                    QuenloftCore::MPF& position2, Parameters* parametersToTell)
    : grainView1 (source, receiver),
      grainView2 (source, receiver),
      sourceInfo (source),
      positionLookAndFeel (source),
      parameters (parametersToTell),
      positionAttachment1 (position1, positionSlider1, nullptr),
      positionAttachment2 (position2, positionSlider2, nullptr)
{
    for (auto* slider : { &positionSlider1, &positionSlider2 })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setRange (0.0, 1.0, 0.0);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setLookAndFeel (&positionLookAndFeel);
        addAndMakeVisible (slider);
    }
    addAndMakeVisible (grainView1);
    // Hidden until resized() finds a second sample.
    addChildComponent (grainView2);
    grainView2.flipped = true;
}

Waveform::~Waveform()
{
    // The sliders are handed back to no look-and-feel before positionLookAndFeel, a member, is
    // destroyed.
    setLookAndFeel (nullptr);
    positionSlider1.setLookAndFeel (nullptr);
    positionSlider2.setLookAndFeel (nullptr);
}

QuenloftCore::WaveformData Waveform::cleanWaveformData (QuenloftCore::WaveformData data)
{
    QuenloftCore::WaveformData out;
    // This is the smaller of the declared count and the vector's size, so a count larger than the
    // stored levels never reads past them.
    const int n = juce::jmin (data.levelCount, (int) data.levels.size());
    if (n <= 0)
        return out;

    out.levels.resize (100);
    out.levelCount = 100;
    // With n = 350 the step is 3.5: output 1 reads x = 3.5, so i0 = 3, i1 = 4, f = 0.5, and the
    // value is the mean of levels 3 and 4.
    const float step = (float) n / 100.0f;
    for (int i = 0; i < 100; ++i)
    {
        const float x = (float) i * step;
        const int i0 = juce::jlimit (0, n - 1, (int) std::floor (x));
        // Clamped so that the last input level pairs with itself. With n = 50, output 99 reads x =
        // 49.5, and i0 and i1 are both 49.
        const int i1 = juce::jlimit (0, n - 1, i0 + 1);
        const float f = std::fmod (x, 1.0f);
        out.levels[(size_t) i] = (float) ((double) (f * data.levels[(size_t) i1]) + (double) ((1.0f - f) * data.levels[(size_t) i0]));
    }
    return out;
}

float Waveform::barLevel (float value) noexcept
{
    // For example, a value of 0.1 is -20 dB, which gives (-20 + 60) / 60 ≈ 0.67. A value of 0
    // gives minus infinity and so 0.
    const float level = juce::jmax (0.0f, juce::jmin (1.0f, (20.0f * std::log10 (value) + 60.0f) / 60.0f));
    return std::isnan (level) ? 1.0f : level;
}

void Waveform::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    grainView1.setBounds (0, 0, w, h);
    grainView2.setBounds (0, 0, w, h);

    if (waveformData2.levelCount != 0)
    {
        // For odd heights the integer half leaves the middle row between the two sliders: h = 101
        // gives 50-px sliders at y 0 and y 51.
        const int half = juce::jmin (h, (int) ((float) h * 0.5f));
        positionSlider1.setBounds (0, 0, w, half);
        positionSlider2.setBounds (0, h - half, w, half);
        grainView2.setVisible (true);
        positionSlider2.setVisible (true);
    }
    else
    {
        positionSlider1.setBounds (0, 0, w, h);
        positionSlider2.setVisible (false);
        grainView2.setVisible (false);
    }
}

void Waveform::paint (juce::Graphics& g)
{
    g.fillAll (sourceInfo.colour (41));
    // With no first sample, only the background is drawn, even when waveformData2 holds levels.
    if (waveformData1.levelCount == 0)
        return;

    if (waveformData2.levelCount != 0)
    {
        paintWaveform (g, 2);
        paintWaveform (g, 3);
    }
    else
    {
        paintWaveform (g, 1);
    }
}

void Waveform::paintWaveform (juce::Graphics& g, int mode)
{
    const auto& data = mode == 3 ? waveformData2 : waveformData1;
    if (data.levels.empty() || data.levelCount <= 0)
        return;

    const float W = (float) getWidth();
    const float H = (float) getHeight();
    const float C = 0.5f * H;
    // Bars are spaced by width / count but are always 6 px wide, so they overlap when the view has
    // fewer than six pixels per level.
    const float step = W / (float) data.levelCount;
    const auto base = sourceInfo.colour (mode == 3 ? 13 : 7);
    float x = 0.0f;

    for (const float v : data.levels)
    {
        const float level = barLevel (v);
        // At least 4 px, so silent stretches still show a bar. Modes 2 and 3 draw only half of it,
        // on one side of the middle line C.
        const float full = juce::jmax (4.0f, level * H);
        const float half = full * 0.5f;
        const float top = mode == 3 ? C : C - half;
        const float height = mode == 1 ? full : half;
        // The corner radius grows from 2 px at level 0 to 8 px at level 1, truncated to whole
        // pixels. Alpha goes from 40 of 255 at level 0 to 98 at level 1, and the base colour's RGB
        // is kept.
        const float corner = (float) (int) (6.0 * std::sqrt ((double) level) + 2.0);
        const float a = (float) juce::jmin (1.0, 0.35 * std::sqrt ((double) level + 0.2));
        const auto alpha = (juce::uint8) (a <= 0.0f ? 0 : (a >= 1.0f ? 255 : juce::roundToInt (a * 255.0f)));
        g.setColour (juce::Colour (base.getRed(), base.getGreen(), base.getBlue(), alpha));
        g.fillRoundedRectangle (x, top, 6.0f, height, corner);
        x += step;
    }
}

void Waveform::setPositionFrom (const juce::MouseEvent& e)
{
    const int x = juce::roundToInt (e.position.x);
    // The position is x / width: a press at x = 150 on a 300-px view gives 0.5. Nothing is set
    // when parameters is null or the view has no width, but the view still repaints.
    if (parameters != nullptr && getWidth() > 0)
        parameters->setPosition ((float) x / (float) getWidth());
    repaint();
}

void Waveform::mouseDown (const juce::MouseEvent& e)
{
    setPositionFrom (e);
}

void Waveform::mouseDrag (const juce::MouseEvent& e)
{
    setPositionFrom (e);
}
