#include "engine/Sample.h"

#include "engine/QLLogger.h"
#include "params/MPF.h"
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace QuenloftCore
{
namespace
{
constexpr int paddingFrames = Sample::paddingFrames;

constexpr const char* requestLine = "REQUEST_SET_AUDIO: isWaitingOnRequest=true, about to call permissionToSetAudio immediately";
constexpr const char* swapBeginLine = "SWAP_BEGIN: permissionToSetAudio firing, about to free/realloc leftChannel";
constexpr const char* swapEndLine = "SWAP_END: sampleChangerCallback done";

// Frames held after resampling `frames` input frames at r input frames per output frame; single
// precision, as the stored lengths have always been computed. May be more than an array holds.
juce::int64 resampledLength (juce::int64 frames, float r) noexcept
{
    return (juce::int64) std::ceil ((float) frames * (1.0f / r));
}

// The most frames a padded array can hold.
constexpr juce::int64 longestArray = std::numeric_limits<int>::max() - 2 * paddingFrames;

// The largest empty state: the placeholder resampled to the highest usable engine rate, with a
// frame to spare for the rounding of resampledLength.
constexpr int largestEmptyLength = Sample::emptyLength * Sample::maxSampleRate / Sample::emptySampleRate + 2;

// The arrays are never shorter than this, so that emptying, on the audio thread, has room.
constexpr int shortestArrays = largestEmptyLength + 2 * paddingFrames;

// Whether the audio goes to the engine's rate, and the ratio it is read at.
bool resamples (int fileRate, int engineRate) noexcept
{
    // An engine rate outside the usable range would make the ratio 0 or infinite; the audio then
    // stays at its own rate.
    return fileRate != engineRate && Sample::isUsableSampleRate (engineRate);
}

float readRatio (int fileRate, int engineRate) noexcept
{
    return (float) fileRate / (float) engineRate;
}

// Bytes of a padded buffer of the given channels and frames, as juce::AudioBuffer allocates it.
juce::int64 paddedBytes (int channels, juce::int64 frames) noexcept
{
    const auto entries = std::max (frames + 2 * paddingFrames, (juce::int64) shortestArrays);
    return channels * entries * (juce::int64) sizeof (float) + channels * (juce::int64) sizeof (float*) + 32;
}

// Non-finite samples are held as 0: the kernel would spread one over every read that reaches it.
void zeroNonFinite (juce::AudioBuffer<float>& audio, int frames) noexcept
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        float* data = audio.getWritePointer (ch, paddingFrames);
        if (! VectorOps::anyNonFinite (data, frames))
            continue;
        for (int j = 0; j < frames; ++j)
            data[j] = std::isfinite (data[j]) ? data[j] : 0.0f;
    }
}

// The unpadded frames of padded audio, without a copy.
juce::AudioBuffer<float> framesOf (juce::AudioBuffer<float>& padded, int frames) noexcept
{
    float* channels[2] = { padded.getWritePointer (0, paddingFrames),
                           padded.getWritePointer (padded.getNumChannels() - 1, paddingFrames) };
    return juce::AudioBuffer<float> (channels, padded.getNumChannels(), frames);
}

// A cleared padded buffer; throws std::bad_alloc when the memory cannot be had.
juce::AudioBuffer<float> paddedBuffer (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames + 2 * paddingFrames);
    buffer.clear();
    return buffer;
}
} // namespace

Sample::Sample()
    : rmsBuffer ([] (float x) { return x * x; }, [] (float x) { return std::sqrt (x); }),
      dcBuffer ([] (float x) { return x; }, [] (float x) { return x; })
{
    // Emptying runs on the audio thread, so everything it writes must already be large enough.
    held.setSize (1, shortestArrays);
    held.clear();
    leftChannel = rightChannel = held.getWritePointer (0);
    rmsBuffer.set (leftChannel, rightChannel, 0, BinaryRMSBuffer::storageFor (largestEmptyLength));
    dcBuffer.set (leftChannel, rightChannel, 0, BinaryRMSBuffer::storageFor (largestEmptyLength));
}

Sample::~Sample() = default;

//==============================================================================
Sample::LoadCost Sample::loadCost (juce::int64 frames, int channels, int fileRate, int engineRate, bool analysesPitch) noexcept
{
    const int kept = channels > 1 ? 2 : 1;
    frames = std::max (frames, (juce::int64) 0);
    const juce::int64 asRead = paddedBytes (kept, frames);

    juce::int64 heldFrames = frames, heldBytes = asRead, peak = 0;
    if (resamples (fileRate, engineRate))
    {
        heldFrames = resampledLength (frames, readRatio (fileRate, engineRate));
        heldBytes = paddedBytes (kept, heldFrames);
        // The audio at the file's rate lives until the resampled audio is made.
        peak = asRead + heldBytes;
    }

    // Both level tables, made while the arrays are held.
    const auto tables = 2 * BinaryRMSBuffer::bytesFor (std::max (heldFrames, (juce::int64) largestEmptyLength));
    peak = std::max (peak, heldBytes + tables);

    // The pitch is detected in the audio as read, before it is resampled.
    if (analysesPitch)
        peak = std::max (peak, asRead + AEPitchCorrection::workingBytes ((float) fileRate));
    return { peak, heldBytes + tables };
}

juce::String Sample::whyNotLoadable (juce::int64 frames, int channels, int fileRate, juce::int64 readingBytes) const
{
    const auto cost = loadCost (frames, channels, fileRate, engineSampleRate, analysesPitch()).peak + readingBytes;
    if (cost <= loadBudget)
        return {};

    // In as few decimals as tell the two apart.
    int decimals = 1;
    const auto inGB = [&decimals] (juce::int64 bytes) { return juce::String ((double) bytes / 1.0e9, decimals) + " GB"; };
    while (decimals < 9 && inGB (cost) == inGB (loadBudget))
        ++decimals;
    return "over a sample's memory budget: loading it would take " + inGB (cost) + " of memory, more than the "
           + inGB (loadBudget) + " a sample may take";
}

//==============================================================================
bool Sample::requestSetAudio (const juce::AudioBuffer<float>& audio, int sampleRate, std::function<void()> callback)
{
    if (audio.getNumSamples() <= 0 || audio.getNumChannels() <= 0 || ! isUsableSampleRate (sampleRate) || isSettingAudio.load())
        return false;

    juce::AudioBuffer<float> padded;
    try
    {
        const int channels = std::min (audio.getNumChannels(), 2);
        padded = paddedBuffer (channels, audio.getNumSamples());
        for (int ch = 0; ch < channels; ++ch)
            padded.copyFrom (ch, paddingFrames, audio, ch, 0, audio.getNumSamples());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return requestSetPaddedAudio (std::move (padded), sampleRate, std::move (callback));
}

bool Sample::requestSetPaddedAudio (juce::AudioBuffer<float> padded, int sampleRate, std::function<void()> callback)
{
    const int channels = padded.getNumChannels();
    if (padded.getNumSamples() <= 2 * paddingFrames || channels < 1 || channels > 2)
        return false;

    // The rate comes from a file header: 0 would divide by zero and a tiny one would ask the
    // resampler for an enormous buffer.
    if (! isUsableSampleRate (sampleRate))
        return false;

    // Holding isSettingAudio while the pending audio is written keeps every other caller away
    // from it; a request that meets a running swap is refused.
    if (isSettingAudio.exchange (true))
        return false;

    sampleChangerCallback = std::move (callback);
    pendingAudio = std::move (padded);
    pendingSampleRate = sampleRate;
    pendingIsEmptying = false;
    isWaitingOnRequest.exchange (true);
    QLLogger::log (requestLine);

    // The swap runs here and now, without letting go of isSettingAudio, so the audio thread's
    // per-slice call can never pick this request up and run its allocations.
    isWaitingOnRequest.exchange (false);
    waitForArrayReaders();
    return swapIn();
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
// Runs with isSettingAudio held and isWaitingOnRequest clear. Works on the pending audio in place:
// it is analysed, normalised and cleaned where it lies, and either becomes the held arrays or is
// resampled into them and let go. What the slot held stays until the new audio is ready, so that
// a swap that cannot have its memory changes nothing.
bool Sample::swapIn()
{
    QLLogger::log (swapBeginLine);

    if (swapBeginCallback)
        swapBeginCallback();

    juce::AudioBuffer<float> audio (std::move (pendingAudio));
    pendingAudio = juce::AudioBuffer<float>();
    const int rate = pendingSampleRate;
    const int frames = audio.getNumSamples() - 2 * paddingFrames;
    auto completion = std::move (sampleChangerCallback);
    sampleChangerCallback = nullptr;

    // One channel is analysed as the two equal ones it stands for: the peak and the pitch are the
    // same.
    auto view = framesOf (audio, frames);
    normalizer.execute (view);
    if (doesNormalization)
        normalizer.process (view);

    pitchCorrector.sampleRate = (float) rate;
    const bool repitch = analysesPitch();
    if (repitch)
        pitchCorrector.execute (view);
    skipRepitchOnce = false;

    zeroNonFinite (audio, frames);

    bool swapped = true;
    try
    {
        int heldRate = rate;
        if (resamples (rate, engineSampleRate))
        {
            const float r = readRatio (rate, engineSampleRate);
            const auto heldFrames = resampledLength (frames, r);
            // More than an array holds is memory that cannot be had.
            if (heldFrames > longestArray)
                throw std::bad_alloc();
            auto resampled = paddedBuffer (audio.getNumChannels(), (int) heldFrames);
            resample (audio, r, resampled);
            audio = std::move (resampled);
            heldRate = engineSampleRate;
            zeroNonFinite (audio, audio.getNumSamples() - 2 * paddingFrames);
        }
        hold (std::move (audio), heldRate);
    }
    catch (const std::bad_alloc&)
    {
        swapped = false;
    }

    if (swapped)
    {
        isEmpty = false;
        isLoaded = true;
        if (repitch && repitchParameter != nullptr)
            repitchParameter->setValueNotifyingHost (pitchCorrector.semitones / 24.0f + 0.5f);
    }

    isWaitingOnRequest.exchange (false);
    isSettingAudio.exchange (false);

    if (swapped && completion)
        completion();

    QLLogger::log (swapEndLine);
    return swapped;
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
    if (resamples (rate, engineSampleRate))
    {
        // Resampled silence is silence; only its length changes.
        frames = (int) resampledLength (frames, readRatio (emptySampleRate, engineSampleRate));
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
// Everything that can fail comes first; once the tables' storage is had, the padded audio
// becomes the held arrays and what was held before goes.
void Sample::hold (juce::AudioBuffer<float>&& padded, int sampleRate)
{
    const int frames = padded.getNumSamples() - 2 * paddingFrames;
    if (padded.getNumSamples() < shortestArrays)
    {
        auto longer = paddedBuffer (padded.getNumChannels(), shortestArrays - 2 * paddingFrames);
        for (int ch = 0; ch < padded.getNumChannels(); ++ch)
            longer.copyFrom (ch, 0, padded, ch, 0, padded.getNumSamples());
        padded = std::move (longer);
    }
    const int tableFrames = std::max (frames, largestEmptyLength);
    auto squares = BinaryRMSBuffer::storageFor (tableFrames);
    auto values = BinaryRMSBuffer::storageFor (tableFrames);

    held = std::move (padded);
    leftChannel = held.getWritePointer (0);
    rightChannel = held.getWritePointer (held.getNumChannels() - 1);
    heldSampleRate = sampleRate;
    length = frames;
    paddedLength = frames + 2 * paddingFrames;

    // From the stored arrays: there every non-finite sample is already 0, so one bad frame cannot
    // turn every later level query into NaN.
    rmsBuffer.set (leftChannel + paddingFrames, rightChannel + paddingFrames, length, std::move (squares));
    dcBuffer.set (leftChannel + paddingFrames, rightChannel + paddingFrames, length, std::move (values));
}

void Sample::holdSilence (int frames, int sampleRate) noexcept
{
    heldSampleRate = sampleRate;
    length = std::clamp (frames, 0, held.getNumSamples() - 2 * paddingFrames);
    paddedLength = length + 2 * paddingFrames;
    VectorOps::clear (leftChannel, paddedLength);
    VectorOps::clear (rightChannel, paddedLength);
    rebuildSums();
}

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
