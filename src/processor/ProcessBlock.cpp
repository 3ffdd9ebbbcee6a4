#include "processor/PluginProcessor.h"

#include "platform/Approx.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// What the modulators and the effects assume when the host gives no usable tempo.
constexpr double fallbackTempo = 120.0;

// A tempo of 0, below 0 or not finite would give the synced lengths an infinite or negative
// size; it counts as no tempo.
bool isUsableTempo (double tempo) noexcept
{
    return std::isfinite (tempo) && tempo > 0.0;
}

// Whole quarter notes of a position, kept inside int.
std::int32_t wholeQuarterNotes (double position) noexcept
{
    const double whole = std::floor (position);
    return (std::int32_t) std::clamp (whole, 0.0, (double) std::numeric_limits<std::int32_t>::max());
}
} // namespace

void DravikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The voices and the stolen-voice fade write two channels; a host that breaks the layout
    // gets silence rather than writes past its buffer.
    if (buffer.getNumChannels() < 2)
    {
        buffer.clear();
        return;
    }

    lastBlockStartMs.store (clockMs(), std::memory_order_relaxed);

    learnAndMapControllers (midi);

    const auto channels = (juce::uint32) buffer.getNumChannels();
    if (! fxPrepared || fxSpec.numChannels != channels)
    {
        fxSpec.numChannels = channels;
        prepareEffects();
        if (! fxPrepared || limiterChannels < (int) channels)
            prepareLimiter();
        fxPrepared = true;
    }

    if (fxReprepareAfterPreset.exchange (false))
        prepareEffects();

    // A panic from the message thread: the effects' state belongs to this thread, so it is
    // rebuilt here.
    if (fxResetRequested.exchange (false))
    {
        prepareEffects();
        fxModel->restoreParametersToCurrentValues();
    }

    // Before this block's notes, which start as usual.
    if (voiceFastReleaseRequested.exchange (false))
        for (auto* voice : synth.voices)
            voice->startFadeOut();

    // Refused only while another thread is swapping new audio into the slot: that load outranks
    // the emptying and withdraws the request itself.
    if (removeSecondSampleRequested.exchange (false) && sample2.requestEmpty())
        sample2.isEmpty = true;

    limiterSwitch = limiterOnOff->get() ? 1.0f : 0.0f;

    updateTransport();

    const juce::ScopedNoDenormals noDenormals;

    if (! buffer.hasBeenCleared())
        buffer.clear();

    fxModel->playbackStep (playbackInfo);

    const int total = buffer.getNumSamples();
    for (int start = 0; start < total; start += maxSliceLength)
    {
        const int n = std::min (maxSliceLength, total - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

        // The buffer is sorted by position; events outside the block belong to no slice.
        sliceMidi.clear();
        for (auto it = midi.findNextSamplePosition (start); it != midi.cend(); ++it)
        {
            const auto event = *it;
            if (event.samplePosition >= start + n)
                break;
            sliceMidi.addEvent (event.data, event.numBytes, event.samplePosition - start);
        }

        renderSlice (view, n);

        sample1.permissionToSetAudio();
        sample2.permissionToSetAudio();

        dcOffsetRemoval.process (view);
    }

    levelControl.follow (buffer, total);

    runEffects (buffer);

    // The audition: frames read ahead by the player, no lock.
    samplePlayer.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, total));

    applyFadesAndVolume (buffer);

    if (limiterSwitch != 0.0f)
        applyLimiter (buffer);

    removeNonFiniteAndDenormals (buffer);

    presetsFadeProcessor.processFade (buffer);
}

//==============================================================================
void DravikAudioProcessor::updateTransport()
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    double tempo = fallbackTempo;
    if (position.hasValue())
        if (const auto hostTempo = position->getBpm(); hostTempo.hasValue() && isUsableTempo (*hostTempo))
            tempo = *hostTempo;

    bpm = tempo;
    parameters.setBpm ((float) tempo);

    const bool playing = position.hasValue() && position->getIsPlaying();
    if (playing && ! wasPlaying)
        parameters.resetPlayback();
    wasPlaying = playing;

    if (! position.hasValue())
        return;

    auto& info = playbackInfo;
    if (const auto lastBarStart = position->getPpqPositionOfLastBarStart(); lastBarStart.hasValue())
        info.lastBarStart = *lastBarStart;

    // A numerator below 1 would divide the bar computation by zero; the previous one stays.
    if (const auto signature = position->getTimeSignature(); signature.hasValue() && signature->numerator >= 1
                                                              && ! hostType.isFruityLoops())
        info.numerator = signature->numerator;

    if (const auto hostTempo = position->getBpm(); hostTempo.hasValue() && isUsableTempo (*hostTempo))
    {
        info.tempoChanged = *hostTempo != info.tempo;
        info.tempo = *hostTempo;
    }
    else
    {
        info.tempoChanged = false;
    }

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && ! std::isnan (*ppq))
        info.position = std::max (0.0, *ppq);

    info.playingChanged = playing != info.playing;
    if (info.playingChanged)
        info.bar = -1;
    info.playing = playing;

    if (playing)
    {
        const std::int32_t bar = wholeQuarterNotes (info.position) / info.numerator;
        info.newBar = bar != info.bar;
        info.bar = bar;
    }
}

void DravikAudioProcessor::runEffects (juce::AudioBuffer<float>& buffer)
{
    // The chain's buffers hold the prepared block; a longer block runs in pieces of that size
    // instead of growing them here.
    const int total = buffer.getNumSamples();
    const int piece = fxSpec.maximumBlockSize > 0 ? (int) fxSpec.maximumBlockSize : maxSliceLength;
    if (total <= piece)
    {
        fxModel->process (buffer);
        return;
    }

    for (int start = 0; start < total; start += piece)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                       std::min (piece, total - start));
        fxModel->process (view);
    }
}

void DravikAudioProcessor::applyFadesAndVolume (juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int total = buffer.getNumSamples();
    float* const* data = buffer.getArrayOfWritePointers();

    const auto applyRamp = [&] (Ramp& ramp, std::atomic<float>* published)
    {
        if (total == 0)
            return;
        if (! ramp.isSmoothing())
        {
            const float g = ramp.getCurrentValue();
            if (g != 1.0f)
                for (int c = 0; c < channels; ++c)
                    QuenloftCore::VectorOps::scale (data[c], g, total);
            if (published != nullptr)
                published->store (g);
            return;
        }

        float g = 1.0f;
        for (int j = 0; j < total; ++j)
        {
            g = ramp.getNextValue();
            for (int c = 0; c < channels; ++c)
                data[c][j] *= g;
        }
        if (published != nullptr)
            published->store (g);
    };

    // A fade-out asked for together with a fade-in wins: its action waits for it.
    if (swapFadeInRequested.exchange (false))
        QuenloftCore::setTargetIfChanged (swapFade, 1.0f);
    if (swapFadeOutRequested.exchange (false))
        QuenloftCore::setTargetIfChanged (swapFade, 0.0f);
    applyRamp (swapFade, &swapFadeGain);

    if (const bool off = instrumentOff.load(); off != instrumentOffApplied)
    {
        instrumentOffApplied = off;
        onOffRamp.setTargetValue (off ? 0.0f : 1.0f);
    }
    applyRamp (onOffRamp, nullptr);

    const float p = static_cast<const juce::AudioProcessorParameter&> (*host.globalGain).getValue();
    const float gain = juce::Decibels::decibelsToGain (p * 60.0f - 40.0f);
    for (int c = 0; c < channels; ++c)
        QuenloftCore::VectorOps::scale (data[c], gain, total);
}

void DravikAudioProcessor::applyLimiter (juce::AudioBuffer<float>& buffer)
{
    // An infinity or NaN inside the limiter's level followers would silence every block after
    // it; they must not get in.
    removeNonFinite (buffer);

    juce::dsp::AudioBlock<float> block (buffer);
    auto limited = block.getSubsetChannelBlock (0, (size_t) std::min ((int) block.getNumChannels(), limiterChannels));
    juce::dsp::ProcessContextReplacing<float> context (limited);
    limiter.process (context);
}
