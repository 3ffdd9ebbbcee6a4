#include "engine/Sample.h"

#include "engine/QLLogger.h"
#include "params/MPF.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace QuenloftCore
{
namespace
{
constexpr int paddingFrames = (int) Sample::padding;

constexpr const char* requestLine = "REQUEST_SET_AUDIO: isWaitingOnRequest=true, about to call permissionToSetAudio immediately";
constexpr const char* swapBeginLine = "SWAP_BEGIN: permissionToSetAudio firing, about to free/realloc leftChannel";
constexpr const char* swapEndLine = "SWAP_END: sampleChangerCallback done";

// Frames held after resampling `frames` input frames at r input frames per output frame; single
// precision, as the stored lengths have always been computed.
int resampledLength (int frames, float r) noexcept
{
    return (int) std::ceil ((float) frames * (1.0f / r));
}

// The largest empty state: the placeholder resampled to the highest usable engine rate, with a
// frame to spare for the rounding of resampledLength.
constexpr int largestEmptyLength = Sample::emptyLength * Sample::maxSampleRate / Sample::emptySampleRate + 2;
} // namespace

Sample::Sample()
    : rmsBuffer ([] (float x) { return x * x; }, [] (float x) { return std::sqrt (x); }),
      dcBuffer ([] (float x) { return x; }, [] (float x) { return x; })
{
    // Emptying runs on the audio thread, so everything it writes must already be large enough.
    ensureCapacity (largestEmptyLength + 2 * paddingFrames);
    rmsBuffer.prefixSums.reserve ((size_t) largestEmptyLength);
    dcBuffer.prefixSums.reserve ((size_t) largestEmptyLength);
}

Sample::~Sample() = default;

//==============================================================================
void Sample::requestSetAudio (juce::AudioBuffer<float> audio, int sampleRate, std::function<void()> callback)
{
    if (audio.getNumSamples() <= 0 || audio.getNumChannels() <= 0)
        return;

    // The rate comes from a file header: 0 would divide by zero and a tiny one would ask the
    // resampler for an enormous buffer.
    if (! isUsableSampleRate (sampleRate))
        return;

    // Holding isSettingAudio while the pending audio is written keeps every other caller away
    // from it; a request that meets a running swap is refused.
    if (isSettingAudio.exchange (true))
        return;

    sampleChangerCallback = std::move (callback);
    pendingAudio = std::move (audio);
    pendingSampleRate = sampleRate;
    pendingIsEmptying = false;
    isWaitingOnRequest.exchange (true);
    QLLogger::log (requestLine);

    // The swap runs here and now, without letting go of isSettingAudio, so the audio thread's
    // per-slice call can never pick this request up and run its allocations.
    isWaitingOnRequest.exchange (false);
    waitForArrayReaders();
    swapIn();
}

bool Sample::requestEmpty() noexcept
{
    if (isSettingAudio.exchange (true))
        return false;

    pendingIsEmptying = true;
    isWaitingOnRequest.exchange (true);
    QLLogger::logRealtime (requestLine);

    // A message-thread reader is inside the arrays: leave the request pending (readers get
    // silence meanwhile) and let a later permissionToSetAudio finish it.
    if (arrayReaders.load() != 0)
    {
        isSettingAudio.exchange (false);
        return true;
    }

    isWaitingOnRequest.exchange (false);
    swapInEmpty();
    return true;
}

void Sample::permissionToSetAudio()
{
    if (! isWaitingOnRequest.load())
        return;

    if (isSettingAudio.exchange (true))
        return;

    if (! isWaitingOnRequest.load())
    {
        isSettingAudio.exchange (false);
        return;
    }

    if (pendingIsEmptying)
    {
        if (arrayReaders.load() != 0)
        {
            isSettingAudio.exchange (false);
            return;
        }
        isWaitingOnRequest.exchange (false);
        swapInEmpty();
        return;
    }

    isWaitingOnRequest.exchange (false);
    waitForArrayReaders();
    swapIn();
}

void Sample::waitForArrayReaders() const noexcept
{
    // Readers that see isSettingAudio step back, so this only waits for those already inside.
    while (arrayReaders.load() != 0)
        std::this_thread::yield();
}

//==============================================================================
// Runs with isSettingAudio held and isWaitingOnRequest clear.
void Sample::swapIn()
{
    QLLogger::log (swapBeginLine);

    if (swapBeginCallback)
        swapBeginCallback();

    juce::AudioBuffer<float> audio (std::move (pendingAudio));
    pendingAudio = juce::AudioBuffer<float>();
    const int rate = pendingSampleRate;
    isEmpty = false;

    if (audio.getNumChannels() == 1)
    {
        juce::AudioBuffer<float> stereo (2, audio.getNumSamples());
        stereo.copyFrom (0, 0, audio, 0, 0, audio.getNumSamples());
        stereo.copyFrom (1, 0, audio, 0, 0, audio.getNumSamples());
        if (audio.hasBeenCleared())
            stereo.clear();
        audio = std::move (stereo);
    }

    normalizer.execute (audio);
    if (doesNormalization)
        normalizer.process (audio);

    pitchCorrector.sampleRate = (float) rate;
    if (doesRepitching && ! skipRepitchOnce)
    {
        pitchCorrector.execute (audio);
        if (repitchParameter != nullptr)
            repitchParameter->setValueNotifyingHost (pitchCorrector.semitones / 24.0f + 0.5f);
    }
    skipRepitchOnce = false;

    holdPadded (audio, rate);
    isLoaded = true;

    // An engine rate outside the usable range would make the ratio 0 or infinite; the audio then
    // stays at its own rate.
    if (rate != engineSampleRate && isUsableSampleRate (engineSampleRate))
    {
        const float r = (float) heldSampleRate / (float) engineSampleRate;
        const int frames = resampledLength (length, r);
        juce::AudioBuffer<float> resampled (2, frames);
        resampled.clear();
        readSincForce (0.0, r, 0, frames, resampled);
        holdPadded (resampled, engineSampleRate);
        isLoaded = true;
    }

    // Taken before the flags drop: a new request may replace the member as soon as they do.
    auto completion = std::move (sampleChangerCallback);
    sampleChangerCallback = nullptr;

    isWaitingOnRequest.exchange (false);
    isSettingAudio.exchange (false);

    if (completion)
        completion();

    QLLogger::log (swapEndLine);
}

// The audio thread's swap. The analyses of 512 silent frames have known results (gain 1, no
// pitch), so none is run; the repitch write that a detection would make is kept, but without
// the host notification, which takes the parameter's listener lock.
void Sample::swapInEmpty() noexcept
{
    QLLogger::logRealtime (swapBeginLine);

    if (swapBeginCallback)
        swapBeginCallback();

    if (doesRepitching && ! skipRepitchOnce && repitchParameter != nullptr)
        static_cast<juce::AudioProcessorParameter&> (*repitchParameter).setValue (0.5f);
    skipRepitchOnce = false;

    int frames = emptyLength;
    int rate = emptySampleRate;
    if (rate != engineSampleRate && isUsableSampleRate (engineSampleRate))
    {
        // Resampled silence is silence; only its length changes.
        frames = resampledLength (frames, (float) emptySampleRate / (float) engineSampleRate);
        rate = engineSampleRate;
    }
    holdSilence (frames, rate);
    isLoaded = true;
    isEmpty = true;

    isWaitingOnRequest.exchange (false);
    isSettingAudio.exchange (false);

    if (emptiedCallback)
        emptiedCallback();

    QLLogger::logRealtime (swapEndLine);
}

//==============================================================================
void Sample::ensureCapacity (int newPaddedLength)
{
    if (newPaddedLength <= allocatedLength)
        return;
    leftChannel.allocate ((size_t) newPaddedLength, false);
    rightChannel.allocate ((size_t) newPaddedLength, false);
    allocatedLength = newPaddedLength;
}

void Sample::holdPadded (juce::AudioBuffer<float>& audio, int sampleRate)
{
    heldSampleRate = sampleRate;
    length = std::max (audio.getNumSamples(), 0);
    const int newPaddedLength = length + 2 * paddingFrames;
    ensureCapacity (newPaddedLength);
    paddedLength = newPaddedLength;

    VectorOps::clear (leftChannel, paddingFrames);
    VectorOps::clear (rightChannel, paddingFrames);

    const int channels = audio.getNumChannels();
    const float* sources[2] = { channels > 0 ? audio.getReadPointer (0) : nullptr,
                                channels > 1 ? audio.getReadPointer (1) : (channels > 0 ? audio.getReadPointer (0) : nullptr) };
    float* destinations[2] = { leftChannel + paddingFrames, rightChannel + paddingFrames };
    for (int ch = 0; ch < 2; ++ch)
    {
        if (sources[ch] == nullptr)
        {
            VectorOps::clear (destinations[ch], length);
            continue;
        }
        for (int j = 0; j < length; ++j)
        {
            const float v = sources[ch][j];
            destinations[ch][j] = std::isfinite (v) ? v : 0.0f;
        }
    }

    VectorOps::clear (leftChannel + paddingFrames + length, paddingFrames);
    VectorOps::clear (rightChannel + paddingFrames + length, paddingFrames);

    rebuildSums();
}

void Sample::holdSilence (int frames, int sampleRate) noexcept
{
    heldSampleRate = sampleRate;
    length = std::clamp (frames, 0, allocatedLength - 2 * paddingFrames);
    paddedLength = length + 2 * paddingFrames;
    VectorOps::clear (leftChannel, paddedLength);
    VectorOps::clear (rightChannel, paddedLength);
    rebuildSums();
}

// From the stored arrays rather than the incoming audio: there every non-finite sample is
// already 0, so one bad frame cannot turn every later level query into NaN.
void Sample::rebuildSums() noexcept
{
    rmsBuffer.set (leftChannel + paddingFrames, rightChannel + paddingFrames, length);
    dcBuffer.set (leftChannel + paddingFrames, rightChannel + paddingFrames, length);
}

//==============================================================================
Sample::ScopedArrayReader::ScopedArrayReader (const Sample& sampleToRead) noexcept
    : sample (sampleToRead)
{
    // Announce first, then look: a swap that starts after our announcement sees it and waits (or,
    // on the audio thread, postpones); one already running makes us step back and wait.
    for (;;)
    {
        sample.arrayReaders.fetch_add (1);
        if (! sample.isSettingAudio.load())
            return;
        sample.arrayReaders.fetch_sub (1);
        while (sample.isSettingAudio.load())
            std::this_thread::yield();
    }
}

Sample::ScopedArrayReader::~ScopedArrayReader()
{
    sample.arrayReaders.fetch_sub (1);
}
} // namespace QuenloftCore
