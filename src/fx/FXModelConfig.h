#pragma once

#include "fx/FXModel.h"
#include "fx/FXModelInstance.h"
#include "fx/TypeSwitch.h"
#include "fx/dsp/Chorus.h"
#include "fx/dsp/Compressor.h"
#include "fx/dsp/Delay.h"
#include "fx/dsp/Distortion.h"
#include "fx/dsp/EQ.h"
#include "fx/dsp/Flanger.h"
#include "fx/dsp/Phaser.h"
#include "fx/dsp/Reverb.h"
#include "params/MPF.h"
#include "platform/Approx.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Owns the effects' DSP objects and defines each effect as data: its parameters with their
// setters and its prepare, process and playback functions, all of which work on this object.
// Each effect's definition lives in its own source file (EqDefinition.cpp, ...).
//
// Threads: the setters write plain fields of the DSP objects, so they run on the audio thread or
// while it is stopped; only a type request crosses threads, through its TypeSwitch.
class FXModelConfig
{
public:
    FXModelConfig() = default;

    // Defines every effect and appends it to fxModel, in chain order. Call once, after fxModel
    // has been set; a second call would append the effects again.
    FXModel* getFXModel();

    void setupEQ();
    void setupCompressor();
    void setupDistortion();
    void setupDelay();

    // A tempo-synced delay length: its name in the "bpm sync" option and its length in beats.
    struct SyncDivision
    {
        const char* name;
        double beats;
    };

    // In the order the "bpm sync" knob steps through them, which is not sorted by length.
    static constexpr std::array<SyncDivision, 17> kSyncDivisions { {
        { "1/64", 0.0625 }, { "1/32", 0.125 }, { "1/16T", 1.0 / 6.0 }, { "1/16", 0.25 },
        { "1/16D", 0.375 }, { "1/8T", 1.0 / 3.0 }, { "1/8", 0.5 }, { "1/8D", 0.75 },
        { "1/4T", 2.0 / 3.0 }, { "1/4", 1.0 }, { "1/4D", 1.5 }, { "1/2T", 4.0 / 3.0 },
        { "1/2", 2.0 }, { "1/2D", 3.0 }, { "1", 4.0 }, { "2", 8.0 },
        { "4", 16.0 },
    } };
    void setupChorus();
    void setupReverb();

    // Every type setter's last value back to "none", so that the next setter pass applies its
    // value again. Called after the effects were prepared and on a panic, on the audio thread.
    void resetLastValues() noexcept;

    // One effect's parameters while it is being defined.
    struct EffectDefinition
    {
        // Keeps the parameter and pairs it with its setter, in definition order.
        QuenloftCore::MPF& add (std::unique_ptr<QuenloftCore::MPF> parameter, std::function<void (float)> setter);

        std::vector<FXModelInstance::MPFWCallback> callbacks;
        std::vector<std::unique_ptr<QuenloftCore::MPF>> parameters;
    };

    // Wraps a definition in an FXModelInstance (holding its parameters until the processor takes
    // them) and appends it to fxModel.
    void appendEffect (const juce::String& name,
                       EffectDefinition definition,
                       FXModelInstance::ProcessFunction process,
                       FXModelInstance::PrepareFunction prepare,
                       FXModelInstance::PlaybackFunction playback);

    // The shared first steps of an effect's prepare function: just prepared, every switch of the
    // effect at rest with its fade length, the scratch buffer sized for the block size.
    template <std::size_t N>
    void prepareShared (const juce::dsp::ProcessSpec& spec, bool& justPrepared,
                        const std::array<TypeSwitch*, N>& switches, double switchSeconds) noexcept
    {
        justPrepared = true;
        for (auto* s : switches)
            s->prepare (spec.sampleRate, switchSeconds);
        scratchBuffer.setSize (static_cast<int> (spec.numChannels), static_cast<int> (spec.maximumBlockSize),
                               false, false, true);
    }

    // The shared shape of an effect's process function. processInPlace (block) runs the effect's
    // DSP with the type in force; applyType (switchIndex, type) writes a type at the bottom of
    // its switch's fade. Right after prepare the block is only processed. Otherwise pending
    // requests are taken, the unprocessed block is kept in scratchBuffer, and the processed one
    // is mixed against it by the lowest of the switches' fades.
    template <std::size_t N, typename ProcessInPlace, typename ApplyType>
    void runSwitchedProcess (juce::AudioBuffer<float>& block, bool& justPrepared,
                             const std::array<TypeSwitch*, N>& switches,
                             ProcessInPlace&& processInPlace, ApplyType&& applyType) noexcept
    {
        if (justPrepared)
        {
            processInPlace (block);
            justPrepared = false;
            return;
        }

        const int numChannels = block.getNumChannels();
        const int numSamples = block.getNumSamples();

        // Grows only for a block longer than the prepared maximum, and stays grown.
        if (scratchBuffer.getNumChannels() != numChannels || scratchBuffer.getNumSamples() < numSamples)
            scratchBuffer.setSize (numChannels, numSamples, false, false, true);

        for (auto* s : switches)
            s->takeRequest();

        if (numChannels >= 1 && numSamples >= 1)
        {
            for (int c = 0; c < numChannels; ++c)
                scratchBuffer.copyFrom (c, 0, block, c, 0, numSamples);
        }
        else if (numChannels >= 1)
        {
            processInPlace (block);
            justPrepared = false;
            return;
        }

        processInPlace (block);

        float* const* out = block.getArrayOfWritePointers();
        const float* const* dry = scratchBuffer.getArrayOfReadPointers();
        for (int i = 0; i < numSamples; ++i)
        {
            float g = 1.0f;
            for (std::size_t k = 0; k < N; ++k)
            {
                const float gk = switches[k]->fade.getNextValue();
                g = k == 0 ? gk : std::min (g, gk);
            }

            for (std::size_t k = 0; k < N; ++k)
            {
                auto& s = *switches[k];
                if (s.switching && g <= 0.0001f)
                {
                    applyType (k, s.pending);
                    QuenloftCore::setTargetIfChanged (s.fade, 1.0f);
                    s.switching = false;
                }
            }

            for (int c = 0; c < numChannels; ++c)
                out[c][i] = dry[c][i] * (1.0f - g) + out[c][i] * g;
        }

        justPrepared = false;
    }

    // Set by the processor before getFXModel; not owned.
    FXModel* fxModel = nullptr;

    // The compressor: type 0 "COMP" runs compressor, type 1 "OTT" multibandCompressor. Both
    // exist at all times and their setters write them whichever type is in force.
    bool compressorJustPrepared = true;
    orrin::calder::Compressor compressor;
    orrin::MultibandCompressor multibandCompressor;
    std::int32_t compressorType = 0;
    // Last value seen by the "compressor type" setter; -1 none.
    std::int32_t lastCompressorType = -1;

    // The delay.
    orrin::DigitalDelay delay;
    bool delayJustPrepared = true;

    // The distortion: processed on every block, also while switched off.
    orrin::TDistortion distortion;
    bool distortionJustPrepared = true;

    // The EQ.
    orrin::TFilter24 eq;
    bool eqJustPrepared = true;
    TypeSwitch eqSwitch;
    // Last value seen by the "eq type" setter; -1 none.
    std::int32_t lastEqType = -1;
    // Stage count last given to the main filter; -1 none.
    std::int32_t eqFilterStages = -1;
    // Last value seen by the "eq filter type" setter; 6 (no such type) after prepare.
    std::int32_t lastEqFilterType = 6;

    TypeSwitch compressorSwitch;
    TypeSwitch delayTypeSwitch;
    // Last values seen by the "delay type" and "delay mode" setters; -1 none.
    std::int32_t lastDelayType = -1;
    TypeSwitch delayModeSwitch;
    std::int32_t lastDelayMode = -1;

    // The unprocessed copy of the block, shared by every process function: the audio thread runs
    // them one after the other.
    juce::AudioBuffer<float> scratchBuffer;

    TypeSwitch distortionSwitch;
    // Last value seen by the "distortion type" setter; -1 none.
    std::int32_t lastDistortionType = -1;
    // The reverb and the modulation effect. The three modulation effects exist at once; the type
    // picks the one that runs, and every setter drives all three.
    orrin::DigitalReverb reverb;
    bool reverbJustPrepared = true;
    orrin::TPhaser phaser;
    bool chorusJustPrepared = true;
    // 0 chorus, 1 phaser, 2 flanger.
    std::int32_t chorusType = 0;
    orrin::TChorus chorus;
    orrin::TFlanger flanger;
    TypeSwitch reverbSwitch;
    TypeSwitch chorusSwitch;
    // Last value seen by the "chorus type" setter; -1 none.
    std::int32_t lastChorusType = -1;
    // Last shimmer state (0 or 1) seen by the "reverb type" setter; -1 none.
    float lastReverbType = -1.0f;

private:
    // EQ mode 0, 1 or 2; modes 1 and 2 set that many filter stages.
    void applyEqMode (std::int32_t mode) noexcept;

    JUCE_DECLARE_NON_COPYABLE (FXModelConfig)
};
