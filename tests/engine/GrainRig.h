#pragma once

#include "engine/BiquadSolver.h"
#include "engine/Grain.h"
#include "engine/Sample.h"
#include "params/GrainFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace quenloft_test
{
// The buffers and slots a voice lends its grains, at the voice's sizes.
struct GrainRig
{
    static constexpr int scratchLength = 88200;
    static constexpr int blurLength = 220500;

    QuenloftCore::Sample slot1, slot2;
    juce::AudioBuffer<float> scratch { 2, scratchLength };
    juce::AudioBuffer<float> into { 2, scratchLength };
    juce::AudioBuffer<float> ring { 2, blurLength };
    QuenloftCore::BiquadSolver solver;
    QuenloftCore::Grain seed;
    int note = 60;

    GrainRig()
    {
        scratch.clear();
        into.clear();
        ring.clear();
        seed.makeSeed (0.0f);
    }

    // Fills a slot with frames of a mono function, both channels alike, at the engine rate.
    static void fill (QuenloftCore::Sample& slot, int frames, const std::function<float (int)>& value)
    {
        juce::AudioBuffer<float> audio (2, frames);
        for (int i = 0; i < frames; ++i)
        {
            audio.setSample (0, i, value (i));
            audio.setSample (1, i, value (i));
        }
        slot.requestSetAudio (audio, 44100, nullptr);
    }

    QuenloftCore::GrainLevels start (QuenloftCore::Grain& g, const GrainFrame& frame, float startTime,
                                     const QuenloftCore::Grain* previous = nullptr)
    {
        const QuenloftCore::GrainStartContext context { startTime, previous != nullptr ? previous : &seed,
                                                        &slot1, &slot2, &solver, &ring };
        return g.start (frame, context);
    }

    void render (QuenloftCore::Grain& g, int numSamples)
    {
        g.render (into, numSamples, QuenloftCore::GrainRenderContext { scratch, slot1, slot2, note });
    }

    // Renders block after block until the grain is done; returns channel `channel` of all blocks
    // in a row.
    std::vector<float> renderAll (QuenloftCore::Grain& g, int blockSize, int channel = 0, int maxBlocks = 1000)
    {
        std::vector<float> out;
        for (int b = 0; b < maxBlocks && g.alive; ++b)
        {
            into.clear();
            render (g, blockSize);
            const float* data = into.getReadPointer (channel);
            out.insert (out.end(), data, data + blockSize);
        }
        return out;
    }
};

// A frame with every switch and stage neutral: one slot, full left, a nearly rectangular window,
// unit gain, no filter or blur, and a compressor whose curve is the identity and whose ratio is
// 0, so a range is read at gain 1 (to float rounding).
inline GrainFrame neutralFrame (float size = 1000.0f)
{
    GrainFrame f;
    f.grainSize = size;
    f.position1 = 0.25f;
    f.position2 = 0.25f;
    f.morph = 1.0f;
    f.reserved = 0.0f;
    f.spacing = size;
    f.gain = 1.0f;
    f.pan = 0.0f;
    f.windowShape = 0.0001f;
    f.scan = 0.0f;
    f.pitch = 1.0f;
    f.scatter = 0.0f;
    f.compressorVertical = 0.0f;
    f.compressorHorizontal = 0.0f;
    f.compressorType = 1;
    f.filterCutoff = 1.0f;
    f.filterResonance = 0.0f;
    f.filterType = 0;
    f.blurFeedback = 0.0f;
    f.blurWarp = 0.0f;
    f.blurType = 0;
    f.morphScaling = 0;
    f.filterOn = false;
    f.compressorOn = true;
    f.blurOn = false;
    return f;
}
} // namespace quenloft_test
