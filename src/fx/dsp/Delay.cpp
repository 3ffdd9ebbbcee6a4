/*
 * Runs a delay effect sample by sample, in forward or reversed playback with normal, ping-pong or
 * glitched routing, and DigitalDelay wraps it with parameter setters, tempo sync and type and mode
 * requests. In process, each sample reads the switch fade, may start a glitch event, advances the
 * feedback and mix ramps, takes whole-sample delay times, and then either runs the delay line or
 * the per-channel ReverseEngine. The tone filters follow, then the optional glitch stage, then the
 * dry/wet mix. Delay::prepare must run first, because it sizes the delay line, the reverse buffers
 * and the glitch buffers. A type or mode change is staged in pendingType, pendingMode and
 * switchPending, and is installed once switchRamp has faded near zero.
 */
#include "fx/dsp/Delay.h"

#include "fx/dsp/Compressor.h"
#include "platform/Approx.h"

#include <algorithm>
#include <cmath>

namespace orrin
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Converts a time into a whole number of ramp steps, rounding down; for example, 48000 Hz and
// 0.015 s give 720.
int floorSamples (double fs, double seconds) noexcept
{
    return static_cast<int> (std::floor (fs * seconds));
}

float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// C++ % keeps the sign of the dividend, so a negative remainder is shifted up; for example, -3
// with size 256 gives 253. size must be positive.
std::int32_t wrapIndex (std::int32_t i, std::int32_t size) noexcept
{
    i %= size;
    return i < 0 ? i + size : i;
}
} // namespace

//==============================================================================
void Delay::ReverseEngine::clear() noexcept
{
    writeIndex = 0;
    readIndex = 0;
    playing = false;
    playedLength = 0;
    recordedLength = 0;
    window = 0.0f;
    envelope = 0.0f;
}

// Records the input into the buffer until recordedLength is reached, then plays that segment
// backwards while the next one records. Playback is shaped by a raised-cosine window with fade
// length c = max(1, min(ceil(0.08 L), ceil(0.15 fs), L/2)). For example, L = 48000 at fs = 48000
// gives min(3840, 7200, 24000) = 3840. The window is smoothed by a6 and the output by a8.
float Delay::ReverseEngine::step (float input, float feedback, std::int32_t segmentTarget, float a6, float a8, double fs) noexcept
{
    // Segments never outgrow the buffer, whatever the tempo makes of the delay time.
    const auto capacity = static_cast<std::int32_t> (buffer.size()) - 4;
    if (capacity < 1)
        return 0.0f;

    float s = 0.0f;
    if (playing)
    {
        const auto L = playedLength;
        const auto r = readIndex;
        std::int32_t c = 0;
        if (L >= 2)
        {
            const auto byLength = static_cast<std::int32_t> (std::ceil (0.08 * L));
            const auto byTime = static_cast<std::int32_t> (std::ceil (0.15 * fs));
            c = std::max<std::int32_t> (1, std::min (byLength, std::min (byTime, L / 2)));
        }

        float u = 1.0f;
        // r counts down from L-1, so L-1-r is how far playback has gone: the first branch fades
        // the start in and the second fades the end out.
        if (L - 1 - r < c)
            u = 0.5f - 0.5f * std::cos (static_cast<float> (pi) * std::min (static_cast<float> (L - 1 - r) / static_cast<float> (c), 1.0f));
        else if (r < c)
            u = 0.5f - 0.5f * std::cos (static_cast<float> (pi) * std::min (static_cast<float> (r) / static_cast<float> (c), 1.0f));

        window = window * a6 + u * (1.0f - a6);
        s = buffer[static_cast<size_t> (r)];
        readIndex = r - 1;
        // Playback stops once index 0 has been read; until the next segment is ready, the envelope
        // only decays.
        if (r <= 0)
        {
            playing = false;
            readIndex = 0;
        }
        envelope = envelope * a8 + window * s * (1.0f - a8);
    }
    else
    {
        envelope *= a8;
        // Snaps the decaying envelope to exactly zero instead of letting it shrink without end.
        if (std::abs (envelope) < 1.0e-7f)
            envelope = 0.0f;
    }

    // The raw played sample s, not the smoothed envelope, is fed back into the segment being
    // recorded.
    buffer[static_cast<size_t> (writeIndex)] = input + feedback * s;
    ++writeIndex;

    // For example, a target of 10 with a capacity of 480000 becomes 64. A new length takes effect
    // only at the next segment boundary.
    const auto target = std::clamp (segmentTarget, std::min<std::int32_t> (64, capacity), capacity);
    // clear() leaves recordedLength at 0, so the first call adopts the target.
    if (recordedLength == 0)
        recordedLength = target;

    if (writeIndex >= recordedLength)
    {
        // The segment just recorded is played next, read from its end.
        playedLength = recordedLength;
        recordedLength = target;
        writeIndex = 0;
        readIndex = playedLength - 1;
        playing = true;
        window = 0.0f;
    }

    // An infinite envelope is muted at the output but kept in the state.
    return std::isinf (envelope) ? 0.0f : envelope;
}

void Delay::GlitchEngine::clearEvent() noexcept
{
    eventType = noEvent;
    eventCounter = 0;
    eventLength = 0;
    eventProgress = 0.0f;
}

//==============================================================================
void Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    numChannels = static_cast<std::int32_t> (spec.numChannels);

    toneLowPass.prepare (spec);
    toneHighPass.prepare (spec);
    toneHighPass.setFilterType (FilterType::highPass);

    // Ten seconds of delay line; for example, 480000 samples at 48 kHz.
    lineLength = static_cast<std::int32_t> (10.0 * sampleRate);
    delayLine.setMaximumDelayInSamples (lineLength);
    delayLine.prepare (spec);

    // Only the first min(channels, 2) engines get buffers of lineLength + 4. Swapping with an
    // empty vector releases the others' storage.
    const int served = std::min (numChannels, 2);
    for (int c = 0; c < 2; ++c)
    {
        auto& engine = reverseEngines[c];
        if (c < served)
            engine.buffer.assign (static_cast<size_t> (lineLength) + 4, 0.0f);
        else
            std::vector<float>().swap (engine.buffer);
        engine.clear();
    }

    // A unity switch ramp means no fade is in progress after preparation.
    switchRamp.reset (floorSamples (sampleRate, 0.015));
    switchRamp.setCurrentAndTargetValue (1.0f);
    delayLine.reset();
    resetSmoothers();
    type = forward;
    mode = normal;
    pendingType = forward;
    pendingMode = normal;
    switchPending = false;

    glitch.waitCounter = drawMilliseconds (glitch.waitMinMs, glitch.waitMaxMs, 64);
    // Glitch history lasts 0.6 s with a minimum of 256 samples; for example, 28800 samples at 48
    // kHz.
    const auto glitchSize = std::max (256, static_cast<int> (std::ceil (0.6 * sampleRate)));
    for (auto& b : glitch.buffers)
        b.assign (static_cast<size_t> (glitchSize), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        glitch.writeIndex[c] = 0;
        glitch.readIndex[c] = 0;
    }
    // The base read offset is 12 ms with a minimum of 16 samples; for example, 576 at 48 kHz.
    glitch.offsetBase = std::max (16, static_cast<int> (std::round (0.012 * sampleRate)));
    glitch.clearEvent();
}

// Re-prepares every tone filter at the current rate and sets the ramp lengths: 0.5 s for delay
// time, 15 ms for feedback, mix and switch. It also clears the reverse engines and advances the
// random state once. The switch ramp returns to 1, so any fade already in progress ends here,
// while switchPending is left as it was.
void Delay::resetSmoothers() noexcept
{
    for (auto* bank : { &toneLowPass, &toneHighPass })
        for (auto& f : bank->filters)
            f.prepare (sampleRate);

    for (auto& r : delayTime)
        r.reset (floorSamples (sampleRate, 0.5));
    feedbackRamp.reset (floorSamples (sampleRate, 0.015));
    mixRamp.reset (static_cast<int> (0.015 * sampleRate));
    clearReverseEngines();
    nextRandom();
    switchRamp.reset (floorSamples (sampleRate, 0.015));
    switchRamp.setCurrentAndTargetValue (1.0f);
}

// Non-finite values are ignored. The target is kept within 1..lineLength, and process narrows it
// further to 64..lineLength-2. Both channels get the same value, which either jumps or glides over
// the 0.5 s ramp.
void Delay::setDelayTarget (float samples, bool snap) noexcept
{
    if (! std::isfinite (samples))
        return;

    const auto d = std::clamp (samples, 1.0f, std::max (1.0f, static_cast<float> (lineLength)));
    for (auto& r : delayTime)
    {
        if (snap)
            r.setCurrentAndTargetValue (d);
        else
            QuenloftCore::setTargetIfChanged (r, d);
    }
}

void Delay::clearReverseEngines() noexcept
{
    for (auto& e : reverseEngines)
        e.clear();
}

// A 48-bit linear congruential step. Bits 16..47 are scaled by 2^-32 into [0, 1), and the result
// is capped just below 1.
double Delay::nextRandom() noexcept
{
    constexpr std::uint64_t mask = (std::uint64_t { 1 } << 48) - 1;
    randomState = (randomState * 0x5DEECE66Dull + 0xBull) & mask;
    const auto bits = static_cast<std::uint32_t> (randomState >> 16);
    return std::min (static_cast<double> (bits) * 0x1.0p-32, 0.9999999);
}

// Draws a uniform time between the two bounds. For example, 50..150 ms with a draw of 0.5 at 48
// kHz gives 4800 samples, never fewer than minSamples.
std::int32_t Delay::drawMilliseconds (float minMs, float maxMs, std::int32_t minSamples) noexcept
{
    const double ms = minMs + nextRandom() * (maxMs - minMs);
    return std::max (minSamples, static_cast<std::int32_t> (std::round (ms * sampleRate * 0.001)));
}

// Parameters are refreshed on every sample, so cutoff changes take hold immediately; the low-pass
// runs before the high-pass.
float Delay::tone (int channel, float x) noexcept
{
    auto& lp = toneLowPass.filters[static_cast<size_t> (channel)];
    lp.updateParameters();
    x = lp.processSample (x);
    auto& hp = toneHighPass.filters[static_cast<size_t> (channel)];
    hp.updateParameters();
    return hp.processSample (x);
}

// Called at the bottom of the switch fade. It clears the delay line and reverse engines so old
// material from the previous setting does not return, drops a glitch event only when the mode
// changes, and fades back up.
void Delay::applyPendingSwitch() noexcept
{
    const bool modeChanged = mode != pendingMode;
    mode = pendingMode;
    type = pendingType;
    delayLine.reset();
    clearReverseEngines();
    if (modeChanged)
        glitch.clearEvent();
    switchPending = false;
    switchRamp.setTargetValue (1.0f);
}

// waitCounter is decremented on every idle sample, and an event begins once it was 1 or less. The
// kind comes from cumulative probabilities: hold first, then swap, then reverse. The read heads
// start k samples behind the write heads; for example, with size 28800 and offsetBase 576, k =
// min(1800, 1152) = 1152.
void Delay::scheduleGlitch() noexcept
{
    if (glitch.eventType != noEvent)
        return;
    if (glitch.waitCounter-- >= 2)
        return;

    const double kind = nextRandom();
    if (kind < glitch.holdProbability)
        glitch.eventType = hold;
    else if (kind < glitch.holdProbability + glitch.swapProbability)
        glitch.eventType = swap;
    else
        glitch.eventType = reverse;

    glitch.eventLength = drawMilliseconds (glitch.eventMinMs, glitch.eventMaxMs, 32);
    glitch.eventCounter = glitch.eventLength;
    glitch.waitCounter = drawMilliseconds (glitch.waitMinMs, glitch.waitMaxMs, 64);

    const auto size = static_cast<std::int32_t> (glitch.buffers[0].size());
    const auto k = std::min (std::max (16, size / 16), 2 * glitch.offsetBase);
    for (int c = 0; c < 2; ++c)
        glitch.readIndex[c] = wrapIndex (glitch.writeIndex[c] - k, size);
    glitch.eventProgress = 0.0f;
}

// Input is recorded on every call, including when no event is active, so hold and reverse always
// have recent history. Progress p runs from 0 to 1 over the event, and h rises from 0 to 1 at the
// midpoint and back to 0. For example, L = 1001 with counter 501 gives p = 0.5 and h = 1, which is
// the glitch signal alone.
void Delay::glitchStage (float& left, float& right) noexcept
{
    const auto size = static_cast<std::int32_t> (glitch.buffers[0].size());
    if (size == 0)
        return;

    left = finiteOrZero (left);
    right = finiteOrZero (right);
    float* buf[2] = { glitch.buffers[0].data(), glitch.buffers[1].data() };
    buf[0][glitch.writeIndex[0]] = left;
    buf[1][glitch.writeIndex[1]] = right;
    for (int c = 0; c < 2; ++c)
        glitch.writeIndex[c] = wrapIndex (glitch.writeIndex[c] + 1, size);

    if (glitch.eventType == noEvent)
        return;

    const auto L = glitch.eventLength;
    float p = 0.0f;
    if (L >= 2)
        p = static_cast<float> (std::clamp (L - glitch.eventCounter, 0, L - 1)) / static_cast<float> (L - 1);
    glitch.eventProgress = p;
    const float h = 0.5f - 0.5f * std::cos (static_cast<float> (2.0 * pi) * std::clamp (p, 0.0f, 1.0f));

    float gl = 0.0f, gr = 0.0f;
    switch (glitch.eventType)
    {
        case hold:
            gl = buf[0][glitch.readIndex[0]];
            gr = buf[1][glitch.readIndex[1]];
            break;
        case swap:
            gl = right;
            gr = left;
            break;
        default:
            for (int c = 0; c < 2; ++c)
                glitch.readIndex[c] = wrapIndex (glitch.readIndex[c] - 1, size);
            gl = buf[0][glitch.readIndex[0]];
            gr = buf[1][glitch.readIndex[1]];
            break;
    }

    // The event ends after its last sample; the mix below still uses the h computed for that
    // sample.
    if (glitch.eventCounter-- <= 1)
        glitch.clearEvent();

    left = (1.0f - h) * left + h * finiteOrZero (gl);
    right = (1.0f - h) * right + h * finiteOrZero (gr);
}

void Delay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = std::min ({ buffer.getNumChannels(), static_cast<int> (numChannels), 2 });
    // Stops when there is no audio, no served channel, or a line too short to read.
    if (n < 1 || channels < 1 || lineLength < 4)
        return;

    const bool stereo = channels == 2;
    float* out[2] = { buffer.getWritePointer (0), stereo ? buffer.getWritePointer (1) : nullptr };

    // One-pole coefficients for 6 ms and 8 ms, used by the reverse engines' window and envelope.
    const auto a6 = static_cast<float> (std::exp (-1.0 / (0.006 * sampleRate)));
    const auto a8 = static_cast<float> (std::exp (-1.0 / (0.008 * sampleRate)));
    // A mode installed by the internal switch during this block serves from the next block on;
    // a type serves from the next sample.
    const auto blockMode = mode;
    const bool crossed = blockMode == pingPong && stereo;
    const auto maxRead = static_cast<float> (lineLength - 2);

    for (int i = 0; i < n; ++i)
    {
        // gs scales only the wet path, so a switch fades the echoes out and back in while the dry
        // signal stays.
        const float gs = switchRamp.getNextValue();
        if (switchPending && gs < 0.0001f)
            applyPendingSwitch();

        if (blockMode == glitched)
            scheduleGlitch();

        float fb = feedbackRamp.getNextValue();
        // The mix ramp takes two steps per sample, so a mix change completes in half its set ramp
        // length.
        const float m = mixRamp.skip (2);
        dryGain = 1.0f - m;
        wetGain = m;
        // While a hold event runs, feedback drops to 60%.
        if (blockMode == glitched && glitch.eventType == hold)
            fb *= 0.6f;

        // Whole samples, so the linear interpolation never blends.
        float d[2];
        for (int c = 0; c < 2; ++c)
            d[c] = std::min (std::max (std::trunc (delayTime[c].getNextValue()), 64.0f), maxRead);

        const float in[2] = { out[0][i], stereo ? out[1][i] : out[0][i] };
        float w[2] = { 0.0f, 0.0f };

        if (type == forward)
        {
            if (crossed)
            {
                // Both reads use the left delay time. The left line takes both inputs plus
                // feedback from the right output, and the right line takes the left output, so the
                // echoes alternate between the sides.
                const float yL = tone (0, delayLine.popSample (0, d[0]));
                const float yR = tone (1, delayLine.popSample (1, d[0]));
                delayLine.pushSample (0, in[0] + in[1] + fb * yR);
                delayLine.pushSample (1, yL);
                w[0] = yL;
                w[1] = yR;
            }
            else
            {
                for (int c = 0; c < channels; ++c)
                {
                    const float y = tone (c, delayLine.popSample (c, d[c]));
                    delayLine.pushSample (c, in[c] + fb * y);
                    w[c] = y;
                }
            }
        }
        else
        {
            // The segment length follows the delay-time target, not the smoothed value, with a
            // minimum of 64 samples.
            const auto segment = static_cast<std::int32_t> (std::max (64.0f, std::trunc (delayTime[0].getTargetValue())));
            if (crossed)
            {
                for (int c = 0; c < 2; ++c)
                    w[c] = tone (c, 15.0f * reverseEngines[c].step (in[c], fb, segment, a6, a8, sampleRate));
            }
            else
            {
                // In a non-crossed layout, one engine plays the summed input and every served
                // channel receives the same output.
                const float y = 15.0f * reverseEngines[0].step (in[0] + in[1], fb, segment, a6, a8, sampleRate);
                for (int c = 0; c < channels; ++c)
                    w[c] = tone (c, y);
            }
        }

        if (blockMode == glitched)
        {
            // A mono block duplicates its only channel so the glitch stage always works in stereo.
            if (! stereo)
                w[1] = w[0];
            glitchStage (w[0], w[1]);
        }

        for (int c = 0; c < channels; ++c)
            out[c][i] = in[c] * dryGain + finiteOrZero (w[c]) * wetGain * gs;
    }
}

//==============================================================================
void DigitalDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    // -1 matches no real request, so the first applyModeAtFadeBottom after preparation always
    // schedules a switch.
    requestedType = -1;
    requestedMode = -1;
    core.prepare (spec);

    QuenloftCore::setTargetIfChanged (core.mixRamp, 1.0f);
    QuenloftCore::setTargetIfChanged (core.feedbackRamp, 0.33f);
    const auto [lowPass, highPass] = getToneCutoffs (0.0f);
    core.toneLowPass.setCutoff (lowPass);
    core.toneLowPass.setResonance (0.71f);
    core.toneHighPass.setCutoff (highPass);
    core.toneHighPass.setResonance (0.71f);
    synced = false;
    core.mode = Delay::normal;
}

void DigitalDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    core.process (buffer);
}

void DigitalDelay::playback (const PlaybackInfo& info) noexcept
{
    // Non-finite, non-positive or unchanged tempos are ignored, and the delay follows the tempo
    // only while synced.
    if (! std::isfinite (info.tempo) || info.tempo <= 0.0 || info.tempo == tempo)
        return;

    tempo = info.tempo;
    if (synced && core.numChannels >= 1)
        updateSyncDelay();
}

void DigitalDelay::updateSyncDelay() noexcept
{
    if (core.numChannels < 1 || ! std::isfinite (tempo) || tempo <= 0.0)
        return;

    // The delay is syncLength * 60 / tempo seconds. For example, 120 BPM with a length of 1 gives
    // 0.5 s, which is 23999 samples at 48 kHz.
    const auto beatsPerSecond = static_cast<float> (tempo / (static_cast<double> (syncLength) * 60.0));
    const float seconds = 1.0f / beatsPerSecond;
    core.setDelayTarget (static_cast<float> (static_cast<double> (seconds) * core.sampleRate - 1.0), false);
}

std::pair<float, float> DigitalDelay::getToneCutoffs (float) noexcept
{
    return { 10000.0f, 250.0f };
}

void DigitalDelay::setMix (float value) noexcept
{
    QuenloftCore::setTargetIfChanged (core.mixRamp, std::clamp (value, 0.0f, 1.0f));
}

void DigitalDelay::setFreeTime (float seconds, bool snap) noexcept
{
    // The rate is stored even while synced but is applied only when free. For example, 0.25 s
    // becomes a 0.251 s period, about 12047 samples at 48 kHz.
    freeRate = static_cast<float> (1.0 / (static_cast<double> (seconds) + 0.001));
    if (synced)
        return;

    const float period = 1.0f / freeRate;
    core.setDelayTarget (static_cast<float> (static_cast<double> (period) * core.sampleRate - 1.0), snap);
}

void DigitalDelay::setSyncLength (float beats) noexcept
{
    // Keeps the beat length positive so the tempo division stays finite.
    syncLength = std::max (beats, 0.000001f);
    if (synced)
        updateSyncDelay();
}

void DigitalDelay::setFeedback (float value) noexcept
{
    QuenloftCore::setTargetIfChanged (core.feedbackRamp, value);
}

void DigitalDelay::setTone (float t) noexcept
{
    // t from 0 to 1 maps onto tone positions 0.5 to 1, where the high-pass opens while the
    // low-pass stays fully open.
    const auto [lowPass, highPass] = calder::Compressor::getToneCutoffs (0.5f * t + 0.5f);
    core.toneLowPass.setCutoff (lowPass);
    core.toneLowPass.setResonance (0.71f);
    core.toneHighPass.setCutoff (highPass);
    core.toneHighPass.setResonance (0.71f);
}

void DigitalDelay::setSynced (bool on) noexcept
{
    // The delay is not recomputed here; the next tempo change, setSyncLength call or free-time
    // setting applies it.
    synced = on;
}

std::int32_t DigitalDelay::modeForLayout (std::int32_t t) const noexcept
{
    // Ping-pong needs two channels, so a mono layout falls back to normal.
    return (t == Delay::pingPong && core.numChannels == 1) ? Delay::normal : t;
}

// An immediate request switches the type at once and clears the reverse engines, but keeps the
// delay line. Otherwise the fade runs down and process installs the type at its bottom.
void DigitalDelay::requestType (std::int32_t t, bool immediately) noexcept
{
    core.pendingType = t;
    if (immediately)
    {
        core.type = t;
        core.switchPending = false;
        core.switchRamp.setCurrentAndTargetValue (1.0f);
        core.clearReverseEngines();
    }
    else
    {
        core.switchPending = true;
        core.switchRamp.setTargetValue (0.0f);
    }
    requestedType = t;
}

void DigitalDelay::requestMode (std::int32_t t, bool immediately) noexcept
{
    // A request that is not immediate does nothing here; faded mode changes go through
    // applyModeAtFadeBottom.
    if (! immediately)
        return;

    core.mode = modeForLayout (t);
    core.pendingMode = core.mode;
    core.switchPending = false;
    core.switchRamp.setCurrentAndTargetValue (1.0f);
    requestedMode = t;
}

// Any non-zero value selects reversed. resetSmoothers first puts the switch ramp at 1, and the
// fade down then starts from full level.
void DigitalDelay::applyTypeAtFadeBottom (std::int32_t t) noexcept
{
    core.delayLine.reset();
    core.resetSmoothers();
    const std::int32_t value = t != 0 ? Delay::reversed : Delay::forward;
    core.pendingType = value;
    core.switchPending = true;
    core.switchRamp.setTargetValue (0.0f);
    requestedType = value;
}

void DigitalDelay::applyModeAtFadeBottom (std::int32_t m) noexcept
{
    core.delayLine.reset();
    core.resetSmoothers();
    // When the mode matches the last request, only the line and smoothers are reset and no switch
    // is scheduled.
    if (m != requestedMode)
    {
        core.pendingMode = modeForLayout (m);
        core.switchPending = true;
        core.switchRamp.setTargetValue (0.0f);
    }
    requestedMode = m;
}
} // namespace orrin
