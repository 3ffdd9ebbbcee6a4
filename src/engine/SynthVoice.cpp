/*
 * Renders one voice of a granular instrument. A note start seeds a schedule. Each block then
 * renders the grains already sounding, starts the grains whose start falls inside the block,
 * applies the amplitude envelope and any fade, and adds the voice into a stereo output. Grain
 * records live in a fixed pool and move by index between a free list and an active list, while a
 * started list holds the grains begun in the current block. renderTogether drives several voices
 * in lockstep through renderInStep, so that grains of the same rank across voices are compressed
 * as one batch.
 */
#include "engine/SynthVoice.h"

#include "engine/QLLogger.h"
#include "engine/Sample.h"
#include "platform/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace QuenloftCore
{
namespace
{
// Scales rand31's value so that randomMorph can compare it with the morph amount.
constexpr float twoToMinus31 = 4.656612873077393e-10f;

// ceil ((1 - m) x top), kept inside 0..top: a morph amount outside 0..1, or not a number, must
// not pick a bit outside the pattern.
int bitPattern (float m, int top) noexcept
{
    // For top 15: m 0.5 gives ceil 7.5 = 8 (binary 1000), m 0.25 gives ceil 11.25 = 12 (1100), m 0
    // gives 15 and m 1 gives 0.
    const float x = std::ceil ((1.0f - m) * (float) top);
    if (! (x > 0.0f))
        return 0;
    return x >= (float) top ? top : (int) x;
}

void countUp (int& counter) noexcept
{
    // Wraps to 0 at the largest int instead of overflowing, which would be undefined for a signed
    // int.
    counter = counter < std::numeric_limits<int>::max() ? counter + 1 : 0;
}
} // namespace

//==============================================================================
void SynthVoice::GrainList::pushBack (int index) noexcept
{
    // Indices are stored as single bytes, so every grain index must be below 256. The assertion
    // guards the list's capacity of numGrains.
    jassert (count < numGrains);
    items[(size_t) count++] = (std::uint8_t) index;
}

void SynthVoice::GrainList::pushFront (int index) noexcept
{
    jassert (count < numGrains);
    std::copy_backward (items.begin(), items.begin() + count, items.begin() + count + 1);
    items[0] = (std::uint8_t) index;
    ++count;
}

int SynthVoice::GrainList::popBack() noexcept
{
    jassert (count > 0);
    return items[(size_t) --count];
}

int SynthVoice::GrainList::popFront() noexcept
{
    jassert (count > 0);
    const int index = items[0];
    // Removing from the front shifts the rest left, which keeps the list in the order its entries
    // arrived.
    std::copy (items.begin() + 1, items.begin() + count, items.begin());
    --count;
    return index;
}

//==============================================================================
SynthVoice::SynthVoice (Sample& sampleSlot1, Sample& sampleSlot2, GrainCache& cache, const double* blockTimeSource)
    : blockTime (blockTimeSource), slot1 (sampleSlot1), slot2 (sampleSlot2), grainCache (cache)
{
    jassert (blockTime != nullptr);

    // Every record but the last starts out free. The last becomes an active seed at position 0, so
    // lastGrain points at a valid record before any note starts.
    for (int i = 0; i < numGrains - 1; ++i)
        freeGrains.pushBack (i);
    activeGrains.pushBack (numGrains - 1);
    lastGrain = &grain (numGrains - 1);
    lastGrain->makeSeed (0.0f);

    voiceBuffer.clear();
    grainScratch.clear();
    blurBuffer.clear();

    grainListeners.ensureStorageAllocated (4);
}

void SynthVoice::setSampleRate (double rate) noexcept
{
    // A rate that is not finite or is below 1 Hz is ignored, and the voice and its filter solver
    // keep the previous rate.
    if (! std::isfinite (rate) || rate < 1.0)
        return;
    sampleRate = rate;
    filterSolver.sampleRate = (float) rate;
}

void SynthVoice::addGrainListener (GrainListener* listener)
{
    if (listener != nullptr)
        grainListeners.add (listener);
}

//==============================================================================
void SynthVoice::startNote (int noteNumber, int previousNoteNumber, int noteVelocity, int, double stamp) noexcept
{
    clearedLength = 0;
    isFadingOut = false;
    noteOnStamp = stamp;
    note = noteNumber;
    velocity = noteVelocity;
    // Playback ratio relative to note 60: note 72 gives 2 and note 48 gives 0.5.
    noteRatio = std::exp2 ((float) (noteNumber - 60) / 12.0f);
    isActive = isAlive = true;
    isEnding = false;

    // Every record goes back to the free list, the sounding ones in front, in their order.
    for (int i = activeGrains.size() - 1; i >= 0; --i)
        freeGrains.pushFront (activeGrains[i]);
    activeGrains.clear();
    startedGrains.clear();
    zeroLastStartOffset = false;
    // Every record is marked dead, the free ones too, so no record still counts as sounding.
    for (auto& g : grains)
        g.alive = false;
    blurBuffer.clear();

    jassert (parameters != nullptr);
    float initialPosition = 0.0f;
    if (parameters != nullptr)
    {
        parameters->setSampleLength ((float) slot1.length);
        parameters->resetSamplePosition();
        initialPosition = parameters->getInitialPosition();
    }

    // The seed: a placeholder the first real grain is scheduled from, so that grain starts at
    // sample 0 with grainIdx 1. It goes back to the front of the free list at once.
    const int seed = freeGrains.popBack();
    lastGrain = &grain (seed);
    lastGrain->makeSeed (initialPosition);
    // Back at the front, the seed is the last free record to be popped, so its contents stay
    // intact while the first grains read it as lastGrain.
    freeGrains.pushFront (seed);

    voiceTime = 0.0;
    modifiersState.reset();
    // The glide starts from the previous note's pitch.
    modifiersState.glideNote = (float) previousNoteNumber;
    previousNote = previousNoteNumber;
    // Both bit-pattern morphs restart at their top bit for each note.
    fourBitStep = 0;
    eightBitStep = 0;

    if (parameters != nullptr)
        modifiersState.grainTiedToAmpEnv = parameters->getGrainTiedToAmpEnv();
    // voiceBuffer and grainScratch need no clearing here: every grain zeroes the scratch range it
    // used and every block the part of voiceBuffer it rendered, so both are silent between blocks.
    lastEnvelopeValue = 0.0f;
}

void SynthVoice::release() noexcept
{
    // The voice stays alive and its grains keep playing. startBlock marks it as ending once the
    // final envelope value drops below silenceLevel.
    isActive = false;
    auto& s = modifiersState;
    s.released = true;
    // Each envelope's release starts from the value it last reached, with its progress reset, so
    // the level does not jump when the key is lifted.
    for (size_t k = 0; k < s.envReleaseLevel.size(); ++k)
    {
        s.envReleaseLevel[k] = s.envLastValue[k];
        s.envProgress[k] = 0.0f;
    }
}

void SynthVoice::startFadeOut() noexcept
{
    isFadingOut = true;
    // completeBlock multiplies the gain by fadeFactor after each sample and frees the voice once
    // the gain falls below silenceLevel.
    fadeGain = 1.0f;
}

void SynthVoice::kill() noexcept
{
    isActive = isAlive = false;
    isEnding = true;
    isFadingOut = false;

    // Every sounding record goes to the back of the free list at once, with no render and no fade.
    // lastGrain still points at its record.
    for (int i = 0; i < activeGrains.size(); ++i)
    {
        const int index = activeGrains[i];
        grain (index).alive = false;
        freeGrains.pushBack (index);
    }
    activeGrains.clear();
    startedGrains.clear();
}

//==============================================================================
void SynthVoice::renderGrain (juce::AudioBuffer<float>& into, int n, Grain& g) noexcept
{
    // Renders one grain straight into the buffer, outside the batched begin, compress and end
    // path. It is used for grains flushed before a steal.
    g.render (into, n, GrainRenderContext { grainScratch, slot1, slot2, note });
}

void SynthVoice::renderNextBlock (juce::AudioBuffer<float>& output, int n) noexcept
{
    SynthVoice* self = this;
    renderTogether (&self, 1, output, n);
}

void SynthVoice::renderTogether (SynthVoice* const* voices, int count, juce::AudioBuffer<float>& output, int n) noexcept
{
    jassert (output.getNumChannels() >= 2);
    jassert (count <= maxRenderedTogether);
    // n is cut to the shortest of the request, the voice buffer and the output. For example, 512
    // requested with a bufferLength of 256 renders 256.
    n = std::min ({ n, bufferLength, output.getNumSamples() });
    if (n <= 0 || output.getNumChannels() < 2)
        return;

    std::array<SynthVoice*, maxRenderedTogether> ready {};
    int numReady = 0;
    // Voices past maxRenderedTogether, null voices and voices without a parameter model are
    // skipped.
    for (int k = 0; k < std::min (count, maxRenderedTogether); ++k)
        if (voices[k] != nullptr && voices[k]->parameters != nullptr)
            ready[(size_t) numReady++] = voices[k];

    // A voice's grains depend on nothing else its block does but the order in which they render,
    // and the voices share nothing a grain touches: the voices' grains render in step.
    for (int k = 0; k < numReady; ++k)
        ready[(size_t) k]->grainScratch.clear (0, n);
    // Grains that were already sounding render before startBlock adds new ones, so no grain
    // renders twice in one block.
    renderInStep (ready.data(), numReady, n, &SynthVoice::activeGrains);
    for (int k = 0; k < numReady; ++k)
    {
        SynthVoice& v = *ready[(size_t) k];
        // Grains that finished while rendering leave the active list for the free list.
        v.activeGrains.partition ([&v] (int index) { return v.grain (index).alive; },
                                  [&v] (int index) { v.freeGrains.pushBack (index); });
    }

    for (int k = 0; k < numReady; ++k)
        ready[(size_t) k]->startBlock (n);
    // Grains started in this block render next. completeBlock then applies the envelope and fade
    // and mixes each voice into output.
    renderInStep (ready.data(), numReady, n, &SynthVoice::startedGrains);
    for (int k = 0; k < numReady; ++k)
        ready[(size_t) k]->completeBlock (output, n);
}

void SynthVoice::renderInStep (SynthVoice* const* voices, int count, int n, GrainList SynthVoice::*list) noexcept
{
    // The longest list sets how many ranks run, and voices with shorter lists sit out the later
    // ranks.
    int longest = 0;
    for (int k = 0; k < count; ++k)
        longest = std::max (longest, (voices[k]->*list).size());

    // Grain i of every voice, then grain i + 1: within a voice each grain still sees the blur
    // ring as the one before it left it.
    for (int i = 0; i < longest; ++i)
    {
        std::array<Grain*, maxRenderedTogether> begun {};
        std::array<Grain::PendingBlock, maxRenderedTogether> blocks {};
        int numBegun = 0;
        for (int k = 0; k < count; ++k)
        {
            SynthVoice& v = *voices[k];
            const GrainList& grains = v.*list;
            if (i >= grains.size())
                continue;
            Grain& g = v.grain (grains[i]);
            const GrainRenderContext context { v.grainScratch, v.slot1, v.slot2, v.note };
            auto& block = blocks[(size_t) numBegun];
            // A grain that does not begin leaves its block slot to the next voice, so begun and
            // blocks stay paired by index.
            if (! g.beginBlock (v.voiceBuffer, n, context, block))
                continue;
            begun[(size_t) numBegun++] = &g;
        }

        // The begun grains of this rank are compressed as one batch, then each one finishes its
        // block.
        Grain::compressTogether (begun.data(), blocks.data(), numBegun);
        for (int k = 0; k < numBegun; ++k)
            begun[(size_t) k]->endBlock (blocks[(size_t) k]);
    }
}

void SynthVoice::startBlock (int n) noexcept
{
    auto& state = modifiersState;

    // Only the display voice drives the effect modulations.
    if (state.isDisplayVoice)
        parameters->handleFXModulations ((float) voiceTime, state);

    // Zeroes the entries the previous block's fill wrote, up to clearedLength / envelopeStep plus
    // one spare, capped at envelopeLength. After a note start clearedLength is 0, so two entries
    // are zeroed.
    if (! tiedToEnvelope())
        std::fill_n (envelope.begin(), std::min (clearedLength / envelopeStep + 2, envelopeLength), 0.0f);
    // The fill restarts at sample 0 of the block.
    envelopeIndex = 0;
    parameters->setSampleLength ((float) slot1.length);

    // A released voice whose final envelope value at the block's end is below silenceLevel stops
    // starting grains. completeBlock frees it once its active grains have finished.
    if (state.released && ! isActive && parameters->getFinalEnvValue ((float) (voiceTime + n), state) < silenceLevel)
        isEnding = true;

    if (! isEnding)
        startGrains (n);

    if (! tiedToEnvelope())
    {
        fillEnvelopeUpTo (n);
        // When n is not a multiple of envelopeStep, the level at the block's end closes the last
        // partial ramp in applyEnvelope.
        if (n % envelopeStep != 0)
            envelopeAtEnd = parameters->getSingleEnvValue ((float) (voiceTime + n), modifiersState);
    }
}

void SynthVoice::renderStartedGrains (int n) noexcept
{
    // Renders the grains started so far and empties the list, so renderInStep does not render them
    // again.
    for (int i = 0; i < startedGrains.size(); ++i)
        renderGrain (voiceBuffer, n, grain (startedGrains[i]));
    startedGrains.clear();
}

void SynthVoice::completeBlock (juce::AudioBuffer<float>& output, int n) noexcept
{
    startedGrains.clear();
    // Zeroed only after this block's grains have rendered, so lastGrain rendered with its offset
    // within this block.
    if (zeroLastStartOffset)
    {
        lastGrain->startOffset = 0.0f;
        zeroLastStartOffset = false;
    }

    if (! tiedToEnvelope())
        applyEnvelope (n);

    // Geometric fade: after k samples the gain is fadeFactor to the power k, and it carries over
    // from block to block.
    if (isFadingOut)
    {
        float* left = voiceBuffer.getWritePointer (0);
        float* right = voiceBuffer.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            left[i] *= fadeGain;
            right[i] *= fadeGain;
            fadeGain *= fadeFactor;
        }
    }

    // Checked before mixing, while voiceBuffer holds only this voice.
    checkOutput (n);

    output.addFrom (0, 0, voiceBuffer, 0, 0, n);
    output.addFrom (1, 0, voiceBuffer, 1, 0, n);
    // Clearing the rendered range leaves voiceBuffer silent for the next block.
    voiceBuffer.clear (0, n);

    // Tells the next startBlock how much of the envelope to clear.
    clearedLength = n;
    voiceTime += n;

    // A finished fade frees the voice even while grains of an ending note still play: they are
    // silent under the fade, and the next note clears them.
    if (isFadingOut && fadeGain < silenceLevel)
    {
        isActive = isAlive = false;
        return;
    }
    // isActive is left as it is. The voice stops being alive only once every grain of the ending
    // note has finished.
    if (isEnding && activeGrains.empty())
        isAlive = false;
}

void SynthVoice::startGrains (int n) noexcept
{
    auto& state = modifiersState;

    for (;;)
    {
        // t is the next grain's start, in samples from the start of this block.
        const float t = lastGrain->nextStart;
        if (! std::isfinite (t))
        {
            // A start that is not finite is reset to 0 and waits for the next block, which ends
            // the loop.
            lastGrain->nextStart = 0.0f;
            zeroLastStartOffset = true;
            return;
        }

        if (! tiedToEnvelope())
            fillEnvelopeUpTo ((int) std::clamp (std::floor (t), -1.0f, (float) n));

        // A start that rounds up to n or later belongs to a later block and is moved back by n.
        // With n = 64, t = 70.5 waits as 6.5, and t = 63.2 waits as -0.8, so it starts at the top
        // of the next block.
        if (std::ceil (t) >= (float) n)
        {
            lastGrain->nextStart -= (float) n;
            zeroLastStartOffset = true;
            return;
        }

        // A full pool gives up its oldest grain, without a fade. It may be one started in this
        // block: those render first.
        if (freeGrains.empty())
        {
            renderStartedGrains (n);
            // The front of the active list holds the oldest grain.
            const int oldest = activeGrains.popFront();
            grain (oldest).alive = false;
            freeGrains.pushBack (oldest);
        }
        // Free records are taken from the back, so records returned to the front are reused last.
        const int index = freeGrains.popBack();
        activeGrains.pushBack (index);
        Grain& g = grain (index);
        g.alive = true;

        parameters->setPitch (noteRatio * referenceFrequency);
        parameters->setSampleLength ((float) slot1.length);
        parameters->setCurrentSamplePosition ((float) lastGrain->reportedPosition);
        parameters->setNoteNumber (note);
        parameters->setNoteVelocity (velocity);
        parameters->setReadRate (noteRatio);
        parameters->setPreviousNote (previousNote);
        // grainCount numbers the grains and wraps to 0 rather than overflowing.
        countUp (state.grainCount);
        // The frame is asked for the grain's absolute time, the voice time plus t.
        const GrainFrame frame = *parameters->getFrame ((float) (voiceTime + (double) t), state);

        // The new grain is scheduled from lastGrain, which still holds the previous grain.
        const GrainLevels levels = g.start (frame, GrainStartContext { t, lastGrain, &slot1, &slot2, &filterSolver, &blurBuffer });
        state.followerInput = levels.level1;

        // A spacing that is not a number, not positive or below one sample would start grains
        // without end; the next grain waits for the next block, where the frame is asked again.
        if (! (std::isfinite (frame.spacing) && frame.spacing >= 1.0f))
            g.nextStart = (float) n;

        // A grain of size 0 renders nothing and is taken back at once; it still schedules the next.
        if (! g.alive)
        {
            // The zero-size grain was the last one pushed, so popBack removes it. It goes to the
            // front of the free list because it becomes lastGrain below and must stay intact while
            // it schedules the next grain.
            activeGrains.popBack();
            freeGrains.pushFront (index);
        }

        setMorphGains (g, frame, levels);

        // When the envelope is applied per block, the reported gain includes the level filled up
        // to t.
        const float reportedGain = tiedToEnvelope() ? frame.gain : frame.gain * lastEnvelopeValue;
        if (state.isDisplayVoice)
            reportGrain (g, frame, levels, reportedGain);

        g.preRoll();
        // Only grains still alive after the pre-roll render in this block's started pass.
        if (g.alive)
            startedGrains.pushBack (index);
        // The new grain becomes the reference for the next start, even when it renders nothing.
        lastGrain = &g;
    }
}

void SynthVoice::setMorphGains (Grain& g, const GrainFrame& frame, const GrainLevels& levels) noexcept
{
    float gain1 = 1.0f, gain2 = 0.0f;

    // With slot 2 empty, every grain plays slot 1 at full gain.
    if (! slot2.isEmpty)
    {
        const float m = frame.morph;
        const float k = morphAngle;
        const float c1 = levels.compressed1, c2 = levels.compressed2;

        switch (frame.morphScaling)
        {
            // Slot 1 stays at 0.7. Slot 2 is scaled by 10 to the power 3 × (c1 − c2), so a level
            // gap of 0.1 gives about 2×, times sin ((1 − m) × morphAngle).
            case followOne:
                gain1 = 0.7f;
                gain2 = std::pow (10.0f, (c1 - c2) * 3.0f) * std::sin ((1.0f - m) * k);
                break;

            case weave:
            {
                // Alternate grains use the angles (1 − m) / 2 and (1 + m) / 2 times morphAngle. At
                // m 0 both take the midpoint, and at m 1 they alternate between 0 and morphAngle.
                const float a = ((1.0f - m) * 0.5f + m * (float) weaveToggle) * k;
                gain1 = std::sin (a);
                gain2 = std::cos (a);
                weaveToggle = 1 - weaveToggle;
                break;
            }

            case fourBit:
            {
                // Bits are read from the top, one per grain. m 0.5 gives 1000, so the first of
                // each four grains plays slot 2 and the next three play slot 1.
                const bool second = ((bitPattern (m, 15) >> (3 - fourBitStep)) & 1) != 0;
                gain1 = second ? 0.0f : 1.0f;
                gain2 = second ? 1.0f : 0.0f;
                fourBitStep = (fourBitStep + 1) % 4;
                break;
            }

            case eightBit:
            {
                // The same walk over eight grains, with an eight-bit pattern.
                const bool second = ((bitPattern (m, 255) >> (7 - eightBitStep)) & 1) != 0;
                gain1 = second ? 0.0f : 1.0f;
                gain2 = second ? 1.0f : 0.0f;
                eightBitStep = (eightBitStep + 1) % 8;
                break;
            }

            case randomMorph:
            {
                // A grain plays slot 1 alone when r is at most m, and otherwise plays slot 2
                // alone.
                const float r = (float) rand31() * twoToMinus31;
                gain1 = r <= m ? 1.0f : 0.0f;
                gain2 = r <= m ? 0.0f : 1.0f;
                break;
            }

            case biFollow:
                // At m 0.5 both slots sit at 0.7. Further from 0.5, the slot on the far side is
                // scaled by the level difference as in followOne, with the exponent reaching full
                // strength at m 0 or 1.
                if (m < 0.5f)
                {
                    gain1 = 0.7f;
                    gain2 = 0.7f * std::pow (10.0f, (0.5f - m) * 2.0f * (c1 - c2) * 3.0f);
                }
                else
                {
                    gain1 = 0.7f * std::pow (10.0f, (m - 0.5f) * 2.0f * (c2 - c1) * 3.0f);
                    gain2 = 0.7f;
                }
                break;

            case crossFade:
            // Unknown scaling values fall back to the crossfade.
            default:
                gain1 = std::sin (m * k);
                gain2 = std::cos (m * k);
                break;
        }
    }

    g.morphFactor = gain1;
    g.secondMorphFactor = gain2;
}

void SynthVoice::reportGrain (const Grain& g, const GrainFrame& frame, const GrainLevels& levels, float reportedGain) noexcept
{
    // The rate is taken as at least 1, so the divisions below never divide by zero.
    const int rate = std::max (1, (int) sampleRate);
    const auto rateF = (float) rate;
    const int length1 = slot1.length, length2 = slot2.length;

    // Positions are fractions of each slot's length, and 0 for an empty slot.
    const float position1 = length1 > 0 ? (float) (g.samplePos / (double) length1) : 0.0f;
    const float position2 = length2 > 0 ? (float) (g.samplePos2 / (double) length2) : 0.0f;
    // Grain size in samples becomes milliseconds: 4410 samples at 44100 Hz is 100 ms.
    const float sizeMs = g.size * 1000.0f / rateF;
    // startTime is the block's start plus the grain's offset, in seconds.
    const double startTime = (double) g.startOffset / (double) rate + *blockTime;

    for (auto* listener : grainListeners)
    {
        listener->grainCreated (noticeCounter, position1, position2, sizeMs, reportedGain, frame.pitch,
                                (float) length1 / rateF, (float) length2 / rateF, frame.spacing, levels.level1,
                                levels.compressed1, startTime, frame.windowShape, g.morphFactor,
                                g.secondMorphFactor, g.compFactor, g.secondCompFactor);
        // The counter advances once per notice, so each listener's notice of the same grain gets
        // its own number.
        countUp (noticeCounter);
    }

    // The cache, shared by every voice of the pool, is written once per reported grain, however
    // many listeners there are.
    grainCache.write (position1, frame.pitch, g.size, reportedGain, sizeMs, frame.windowShape, g.compFactor);
}

//==============================================================================
void SynthVoice::fillEnvelopeUpTo (int lastIndex) noexcept
{
    // Continues from where the last call stopped, so the calls from startGrains and startBlock
    // within one block evaluate each point once. A point is taken every envelopeStep samples.
    while (envelopeIndex <= lastIndex)
    {
        const float v = parameters->getSingleEnvValue ((float) (voiceTime + envelopeIndex), modifiersState);
        const int entry = envelopeIndex / envelopeStep;
        // Points past envelopeLength are not stored, but they still update lastEnvelopeValue.
        if (entry < envelopeLength)
            envelope[(size_t) entry] = v;
        lastEnvelopeValue = v;
        envelopeIndex += envelopeStep;
    }
}

void SynthVoice::applyEnvelope (int n) noexcept
{
    float* left = voiceBuffer.getWritePointer (0);
    float* right = voiceBuffer.getWritePointer (1);

    const int runs = n / envelopeStep;
    // Each full run of envelopeStep samples ramps from entry k − 1 toward entry k. Past the end of
    // the table, the last entry holds.
    for (int k = 1; k <= runs; ++k)
    {
        const float e0 = envelope[(size_t) k - 1];
        const float e1 = k < envelopeLength ? envelope[(size_t) k] : e0;
        const int base = envelopeStep * (k - 1);
        for (int j = 0; j < envelopeStep; ++j)
        {
            const float w = (float) j / 10.0f;
            const float gain = e0 * (1.0f - w) + e1 * w;
            left[base + j] *= gain;
            right[base + j] *= gain;
        }
    }

    const int rest = n % envelopeStep;
    if (rest == 0)
        return;

    // The partial run at the end ramps from the last full point to envelopeAtEnd over rest
    // samples. It starts from 0 when that point lies past the table.
    const float from = runs < envelopeLength ? envelope[(size_t) runs] : 0.0f;
    const float to = envelopeAtEnd;
    const int base = envelopeStep * runs;
    for (int j = 0; j < rest; ++j)
    {
        const float w = (float) j / (float) rest;
        const float gain = from * (1.0f - w) + to * w;
        left[base + j] *= gain;
        right[base + j] *= gain;
    }
}

//==============================================================================
int SynthVoice::findGarbage (const float* data, int n) noexcept
{
    // Returns the index of the first sample that is not finite or whose size exceeds garbageLimit,
    // or -1 when there is none.
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]) || std::abs (data[i]) > garbageLimit)
            return i;
    return -1;
}

void SynthVoice::checkOutput (int n) noexcept
{
    const float* left = voiceBuffer.getReadPointer (0);
    // Only the left channel is checked.
    const int i = findGarbage (left, n);
    // The counter stops at its limit so that hours of bad output cannot overflow it.
    if (i < 0 || garbageCount.load() >= garbageLogLimit || garbageCount.fetch_add (1) >= garbageLogLimit)
        return;

    char line[QLLogger::maxRealtimeTextLength + 1];
    const int written = std::snprintf (line, sizeof (line), "GARBAGE_IN_VOICE: note=%d sample[%d]=%.6f active=%d alive=%d grains=%d",
                                       note, i, (double) left[i], isActive ? 1 : 0, isAlive ? 1 : 0, activeGrains.size());
    // snprintf cuts the line to the logger's realtime limit, and a failed format logs nothing.
    if (written > 0)
        QLLogger::logRealtime (line, true);
}
} // namespace QuenloftCore
