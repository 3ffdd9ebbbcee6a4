#include "ui/sample/GrainContentVisualizer.h"

#include "engine/Sample.h"
#include "processor/GrainReceiver.h"

#include <cmath>

GrainContentVisualizer::GrainContentVisualizer (QuenloftCore::GrainCache& cache, SourceInfo& source)
    : grainCache (cache),
      sourceInfo (source),
      contentEnvelope ((size_t) initialEnvelopeSize, 0.0f),
      windowEnvelope ((size_t) initialEnvelopeSize, 0.0f)
{
    setInterceptsMouseClicks (false, false);
    ticks.start();
}

GrainContentVisualizer::~GrainContentVisualizer()
{
    ticks.stop();
}

void GrainContentVisualizer::resized()
{
    // Wide views get envelopes of their own size; the arrays only ever grow.
    const auto needed = (size_t) (juce::jmax (getWidth(), 0) + 2 * guardCount);
    if (contentEnvelope.size() < needed)
    {
        contentEnvelope.resize (needed, 0.0f);
        windowEnvelope.resize (needed, 0.0f);
    }
}

bool GrainContentVisualizer::timerCallback()
{
    // A picture that never settles (no sample to draw, or not on screen to be drawn) would keep
    // the ticks going for nothing: it gets a second of frames after the last grain at most.
    if (! grainCache.read().noGrain)
    {
        settled = false;
        quietTicks = 0;
    }
    else if (settled || ++quietTicks > maxQuietTicks)
    {
        return false;
    }
    repaint();
    return true;
}

float GrainContentVisualizer::windowValue (float t, float shape) noexcept
{
    // The window the slots' glow is lit by: both views show a grain alike.
    return GrainReceiver::windowValue (t, shape);
}

void GrainContentVisualizer::computeContent (const QuenloftCore::GrainCache::Values& grain, int n)
{
    auto& content = grainCache.drawingData;
    const auto* sample = grainCache.sample;
    if (sample == nullptr || n <= 0)
        return;

    // Taking the reader first and looking at the flags after it: a swap cannot start while the
    // reader lives, so the flags cannot change between the look and the reads below.
    const QuenloftCore::Sample::ScopedArrayReader reader (*sample);
    if (sample->isWaitingOnRequest.load() || sample->isSettingAudio.load())
        return;

    const auto& sums = sample->rmsBuffer;
    const auto P = [&sums] (int j) { return sums.sumAt (j); };
    const int m = sums.length;
    const float start = (float) sample->paddedLength * grain.position;
    const float span = grain.size * grain.readRate;
    const double step = ((double) (start + span) - (double) start) / (double) n;
    const double window = 10.0 * step;
    double pos = (double) start - 0.5 * window;

    for (int col = guardCount; col < guardCount + n; ++col)
    {
        // A slot without audio shows a faint constant level.
        float level = 0.01f;
        if (m > 0)
        {
            const double x0 = juce::jmax (pos, 0.0);
            const double x1 = x0 + window;
            // Past the end of the table, or before its start (a grain read backwards).
            if (! (std::ceil (x1) < (double) m) || x1 < 0.0)
            {
                level = 0.0f;
            }
            else
            {
                const int i0 = (int) std::ceil (x0);
                const int i1 = (int) std::floor (x1);
                const double dl = i0 == 0 ? 0.0 : P (i0) - P (i0 - 1);
                const double dr = (i1 == 0 || i1 + 1 >= m) ? 0.0 : P (i1 + 1) - P (i1);
                const double fl = (double) i0 - x0;
                const double fr = x1 - (double) i1;
                const float sum = (float) ((P (i1) - P (i0)) + dl * fl + dr * fr);
                const float len = (float) (fl + fr + (double) juce::jmax (i1 - i0, 0));
                level = std::sqrt (sum / len);
                if (std::isnan (level))
                    level = 0.001f;
            }
        }
        content[(size_t) col] = level;
        pos += step;
    }
}

void GrainContentVisualizer::paint (juce::Graphics& g)
{
    const auto grain = grainCache.read();
    const int n = juce::jmax (getWidth(), 0);
    const float W = (float) n;
    const float H = (float) juce::jmax (getHeight() - 2, 0);
    const float C = 0.5f * H;
    const float p = grain.noGrain ? 0.0f : 1.0f;
    const float s = grain.windowShape;

    // Never past the envelopes, whatever the bounds were when they were last sized.
    const int count = juce::jmin (n + 2 * guardCount, (int) contentEnvelope.size());
    auto& content = grainCache.drawingData;
    content.resize ((size_t) count, 0.0f);

    if (grain.noGrain)
        std::fill (content.begin(), content.end(), 0.0f);
    else
    {
        computeContent (grain, count - 2 * guardCount);
        const float factor = grain.gain * grain.compressionGain;
        for (auto& c : content)
            c *= factor;
    }

    contentLower.clear();
    contentUpper.clear();
    windowLower.clear();
    windowUpper.clear();
    const float first = content.empty() ? 0.0f : content[0];
    contentLower.startNewSubPath (0.0f, C + first * 0.5f * H);
    contentUpper.startNewSubPath (0.0f, C - first * 0.5f * H);
    windowLower.startNewSubPath (0.0f, C);
    windowUpper.startNewSubPath (0.0f, C);

    if (count > 4)
    {
        const int N = count - 4;
        const float dx = W / (float) N;

        for (int j = 0; j < N; ++j)
            content[(size_t) (j + 2)] = windowValue ((float) j / (float) N, s) * content[(size_t) (j + 2)] * p;

        const float c = smoothing;
        bool allQuiet = true;
        for (int i = 2; i <= count - 3; ++i)
        {
            const float t = i == 2 ? 0.0f : (float) (i - 2) * dx / (float) N;
            auto& ce = contentEnvelope[(size_t) i];
            auto& we = windowEnvelope[(size_t) i];
            ce = c * ce + (1.0f - c) * content[(size_t) i];
            we = c * (windowValue (t, s) * grain.gain * 0.5f * p) + (1.0f - c) * we;
            allQuiet = allQuiet && ce <= 0.0001f && we <= 0.0001f;
        }
        if (count - 2 >= 4 && allQuiet)
            settled = true;

        if (count >= 5)
        {
            const auto& A = contentEnvelope;
            float x = 0.0f;
            for (int i = 2; i <= count - 4; ++i)
            {
                const float cp1 = A[(size_t) i] + (A[(size_t) (i + 1)] - A[(size_t) (i - 1)]) / 6.0f;
                const float cp2 = A[(size_t) (i + 1)] - (A[(size_t) (i + 2)] - A[(size_t) i]) / 6.0f;
                const float e = A[(size_t) (i + 1)];
                contentLower.cubicTo (x + dx / 3.0f, C + cp1 * H, x + 2.0f * dx / 3.0f, C + cp2 * H, x + dx, C + e * H);
                contentUpper.cubicTo (x + dx / 3.0f, C - cp1 * H, x + 2.0f * dx / 3.0f, C - cp2 * H, x + dx, C - e * H);
                windowLower.lineTo (x, C + windowEnvelope[(size_t) i] * H);
                windowUpper.lineTo (x, C - windowEnvelope[(size_t) i] * H);
                x += dx;
            }
        }
    }

    // The framework fills an open path without its closing edge, which leaves a sliver; each
    // outline is closed back to its start at the middle of the left edge.
    contentLower.closeSubPath();
    contentUpper.closeSubPath();
    g.setColour (sourceInfo.colour (2).withAlpha ((juce::uint8) 0xCC));
    g.fillPath (contentLower);
    g.fillPath (contentUpper);

    g.setColour (sourceInfo.colour (35));
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    g.strokePath (windowLower, stroke);
    g.strokePath (windowUpper, stroke);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
    windowLower.closeSubPath();
    g.fillPath (windowLower);
    windowUpper.closeSubPath();
    g.fillPath (windowUpper);
}
