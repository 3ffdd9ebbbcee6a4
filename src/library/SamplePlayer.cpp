#include "library/SamplePlayer.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace
{
// How often the background reader looks at the ring of an audition that is not read whole yet.
constexpr int refillIntervalMs = 10;

// Cubic Lagrange through four frames spaced one apart (at -1, 0, 1 and 2), at t between 0 and 1.
float lagrange (const float (&y)[4], float t) noexcept
{
    const float tp1 = t + 1.0f, tm1 = t - 1.0f, tm2 = t - 2.0f;
    return -y[0] * t * tm1 * tm2 / 6.0f + y[1] * tp1 * tm1 * tm2 / 2.0f
         - y[2] * tp1 * t * tm2 / 2.0f + y[3] * tp1 * t * tm1 / 6.0f;
}

// Raises a counter that only ever grows, whichever thread gets there first.
void raiseTo (std::atomic<std::uint64_t>& counter, std::uint64_t value) noexcept
{
    auto seen = counter.load();
    while (seen < value && ! counter.compare_exchange_weak (seen, value))
    {
    }
}

// The coefficients of the anti-alias low-pass for one file rate and one device rate, as a cascade
// of second-order sections (transposed direct form II). Designed on the message thread; read by
// the audio thread.
struct AntiAliasFilter
{
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // No filter (count 0) unless the file's rate is above the device's.
    void design (double fileRate, double rate)
    {
        deviceRate = rate;
        count = 0;
        if (! (fileRate > rate && rate > 0.0))
            return;

        // Flat up to the passband edge, at least antiAliasStopbandDb down from half the device rate
        // on. A file rate barely above the device's moves both edges down a little: the design
        // needs its stopband to start clearly below half the file rate.
        const double stopEdge = juce::jmin (0.5 * rate, 0.49 * fileRate);
        const double passEdge = stopEdge - (0.5 - SamplePlayer::antiAliasPassband) * rate;
        const auto designed = juce::dsp::FilterDesign<double>::designIIRLowpassHighOrderEllipticMethod (
            0.5 * (passEdge + stopEdge), fileRate, (stopEdge - passEdge) / fileRate, -0.1, SamplePlayer::antiAliasStopbandDb);

        for (auto* coefficients : designed)
        {
            if (count == SamplePlayer::maxAntiAliasSections)
                break;
            const auto& c = coefficients->coefficients;
            auto& section = sections[(size_t) count];
            if (c.size() == 5)
                section = { c[0], c[1], c[2], c[3], c[4] };
            else if (c.size() == 3)
                section = { c[0], c[1], 0.0, c[2], 0.0 };
            else
                continue;
            ++count;
        }
    }

    std::array<Section, SamplePlayer::maxAntiAliasSections> sections;
    int count = 0;
    // The device rate the filter was designed for.
    double deviceRate = 0.0;
};

// Runs one input frame of one channel through the first `sections` sections of the filter.
float lowPass (const AntiAliasFilter& filter, double (&state)[SamplePlayer::maxAntiAliasSections][2], int sections, float input) noexcept
{
    double x = input;
    for (int k = 0; k < sections; ++k)
    {
        const auto& c = filter.sections[(size_t) k];
        auto& z = state[k];
        const double y = c.b0 * x + z[0];
        z[0] = c.b1 * x - c.a1 * y + z[1];
        z[1] = c.b2 * x - c.a2 * y;
        x = y;
    }
    return (float) x;
}
} // namespace

//==============================================================================
// One opened file and the frames read from it that the audio thread has not taken yet. The ring
// has one writer at a time (the message thread before the audition is handed over, then the
// background reader under the player's lock) and one reader, the audio thread.
struct SamplePlayer::Audition
{
    Audition (std::unique_ptr<CheckedAudioFile> checkedFile, float fileGain)
        : file (std::move (checkedFile)), gain (fileGain), fileRate (file->getSampleRate())
    {
    }

    enum class Fill
    {
        more,    // there is more to read
        done,    // every frame is in the ring
        failed   // a read failed, or the reads show the file is not whole (file->getProblem())
    };

    // Reads as much of the file as the ring has room for.
    Fill fill()
    {
        if (allRead.load())
            return Fill::done;

        const auto remaining = file->getLength() - nextFrame;
        const int count = (int) juce::jlimit ((juce::int64) 0, (juce::int64) fifo.getFreeSpace(), remaining);

        int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
        fifo.prepareToWrite (count, start1, size1, start2, size2);

        // The whole file was read once to measure it, so a read that fails now, or a file that
        // turns out shorter than it was then, is a file changed or a disk failing under the
        // audition: nothing more of it is played.
        const int read1 = file->read (ring, start1, nextFrame, size1);
        const int read2 = read1 == size1 ? file->read (ring, start2, nextFrame + size1, size2) : 0;
        if (read1 < 0 || read2 < 0 || file->getProblem().isNotEmpty())
            return Fill::failed;

        const int got = read1 + read2;
        nextFrame += got;
        fifo.finishedWrite (got);

        if (got < size1 + size2 || nextFrame >= file->getLength())
        {
            // Published after the last frames, so that the audio thread sees them first.
            allRead.store (true);
            return Fill::done;
        }

        return Fill::more;
    }

    const std::unique_ptr<CheckedAudioFile> file;
    // Given when the audition is handed over, before the audio thread can see it.
    std::uint64_t serial = 0;
    const float gain;
    const double fileRate;
    // Changed only by the message thread, before the hand-over or while the audio thread is
    // stopped for a new device rate.
    AntiAliasFilter antiAlias;

    juce::AudioBuffer<float> ring { 2, ringFrames };
    juce::AbstractFifo fifo { ringFrames };
    juce::int64 nextFrame = 0;
    std::atomic<bool> allRead { false };
    // Frames the audio thread has taken from the ring; written by it alone.
    std::atomic<juce::int64> taken { 0 };
};

//==============================================================================
// Tops up the ring of the current audition while it plays, so that a long file is never held in
// memory whole.
class SamplePlayer::BackgroundReader : public juce::Thread
{
public:
    explicit BackgroundReader (SamplePlayer& p) : juce::Thread ("Audition reader"), player (p) {}

    ~BackgroundReader() override { stopThread (4000); }

    void run() override
    {
        while (! threadShouldExit())
        {
            bool more = false;
            {
                const juce::ScopedLock sl (player.lock);
                more = player.topUp();
            }

            // With nothing left to read, sleep until the next audition starts.
            wait (more ? refillIntervalMs : -1);
        }
    }

private:
    SamplePlayer& player;
};

//==============================================================================
void SamplePlayer::Transport::stop() noexcept
{
    raiseTo (stopped, current.load());
}

bool SamplePlayer::Transport::isPlaying() const noexcept
{
    const auto serial = current.load();
    return serial != 0 && serial > stopped.load() && serial > ended.load() && serial > failed.load();
}

//==============================================================================
SamplePlayer::SamplePlayer()
{
    CheckedAudioFile::registerFormats (formatManager);
}

SamplePlayer::~SamplePlayer()
{
    // The thread takes the lock, so it is stopped before the auditions go.
    backgroundReader.reset();

    const juce::ScopedLock sl (lock);
    latest.store (nullptr);
    auditions.clear();
}

float SamplePlayer::measureGain (CheckedAudioFile& file)
{
    float gain = 1.0f;
    if (file.getLength() < 1)
        return gain;

    const int channels = juce::jlimit (1, maxMeasuredChannels, file.getNumChannels());
    juce::AudioBuffer<float> chunk (channels, measuringChunkFrames);

    long double sum = 0.0L;
    juce::int64 frames = 0;

    // The length may shrink while the file is read: a decoder that runs out of bytes ends it.
    for (juce::int64 start = 0; start < file.getLength(); start += measuringChunkFrames)
    {
        // A read that fails leaves the chunk undefined: measure what came before it. The samples
        // measured are those that play: finite, and no louder than the file reader lets them be.
        const int count = file.read (chunk, 0, start, measuringChunkFrames);
        if (count <= 0)
            break;

        for (int ch = 0; ch < channels; ++ch)
        {
            const float* data = chunk.getReadPointer (ch);
            for (int i = 0; i < count; ++i)
            {
                const long double value = data[i];
                sum += value * value;
            }
        }

        frames += count;
    }

    const juce::int64 values = frames * channels;
    if (values > 0)
    {
        const float rms = (float) std::sqrt (sum / (long double) values);
        if (rms > 0.0f)
        {
            const float level = juce::Decibels::gainToDecibels (rms, silenceLevelDb);
            if (level > silenceLevelDb && level > targetLevelDb)
                gain = juce::Decibels::decibelsToGain (targetLevelDb - level, zeroGainAttenuationDb);
        }
    }

    return gain;
}

juce::String SamplePlayer::playFileExclusive (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return "no such file";

    // Opening, measuring and reading the beginning happen before the audition is handed over, so
    // the audio thread keeps playing the current one meanwhile. Each may find the file unfit: the
    // measurement reads all of it, so damage anywhere in its audio refuses it here, as a slot
    // refuses it, before any of it plays.
    juce::String refusal;
    auto checked = CheckedAudioFile::open (formatManager, file, &refusal);

    std::unique_ptr<Audition> audition;
    bool moreToRead = false;
    if (checked != nullptr)
    {
        const float gain = measureGain (*checked);
        refusal = checked->getProblem();
        if (refusal.isEmpty())
        {
            audition = std::make_unique<Audition> (std::move (checked), gain);
            audition->antiAlias.design (audition->fileRate, deviceRate.load());
            const auto filled = audition->fill();
            if (filled == Audition::Fill::failed)
            {
                refusal = audition->file->getProblem();
                audition.reset();
            }
            moreToRead = filled == Audition::Fill::more;
        }
    }

    {
        const juce::ScopedLock sl (lock);

        // Stops the current audition at once: the audio thread drops it at its next block.
        transport.stop();

        if (audition != nullptr)
        {
            audition->serial = ++lastSerial;
            transport.gain.store (audition->gain);
            latest.store (audition.get());
            transport.current.store (audition->serial);
            auditions.push_back (std::move (audition));
        }
        else
        {
            latest.store (nullptr);
            transport.current.store (0);
        }

        freeUnusedAuditions();
    }

    if (moreToRead)
    {
        if (backgroundReader == nullptr)
            backgroundReader = std::make_unique<BackgroundReader> (*this);

        if (! backgroundReader->isThreadRunning())
            backgroundReader->startThread();

        backgroundReader->notify();
    }

    return refusal;
}

bool SamplePlayer::topUp()
{
    auto* audition = latest.load();
    if (audition == nullptr || audition->serial <= transport.stopped.load() || audition->serial <= transport.failed.load())
        return false;

    const auto filled = audition->fill();
    if (filled == Audition::Fill::failed)
    {
        // The file read well to its end when the audition started: what the reads find wrong now
        // (a read the file fails to serve, or damage the decoder meets) is the file changed under
        // it. The reason first: the message thread reads it once it sees the number, under the lock.
        failureReason = changedWhilePlaying;
        raiseTo (transport.failed, audition->serial);
    }
    return filled == Audition::Fill::more;
}

juce::String SamplePlayer::failure()
{
    const juce::ScopedLock sl (lock);
    const auto serial = transport.current.load();
    return serial != 0 && transport.failed.load() == serial ? failureReason : juce::String();
}

juce::int64 SamplePlayer::framesPlayed()
{
    const juce::ScopedLock sl (lock);
    const auto* audition = latest.load();
    return audition != nullptr ? audition->taken.load() : 0;
}

void SamplePlayer::freeUnusedAuditions()
{
    auto* current = latest.load();
    auto* held = inUse.load();

    // The audio thread checks, after announcing the audition it is about to read, that it is still
    // the latest: one it announces after this look is not read, so it may go too.
    auditions.erase (std::remove_if (auditions.begin(), auditions.end(),
                                     [&] (const auto& a) { return a.get() != current && a.get() != held; }),
                     auditions.end());
}

void SamplePlayer::prepareToPlay (int, double sampleRate)
{
    const juce::ScopedLock sl (lock);
    deviceRate.store (sampleRate);
    prepared.store (sampleRate > 0.0);

    // The audio thread does not render while its source is being prepared.
    for (auto& audition : auditions)
        if (audition->antiAlias.deviceRate != sampleRate)
            audition->antiAlias.design (audition->fileRate, sampleRate);
}

void SamplePlayer::releaseResources()
{
    const juce::ScopedLock sl (lock);
    prepared.store (false);
}

void SamplePlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer == nullptr || info.numSamples < 1 || ! prepared.load())
        return;

    // Announce the audition before reading it, and make sure it was still the latest afterwards:
    // the message thread frees only auditions that are neither.
    auto* audition = latest.load();
    for (;;)
    {
        inUse.store (audition);
        auto* again = latest.load();
        if (again == audition)
            break;
        audition = again;
    }

    if (audition != nullptr)
        renderAudition (*audition, info);

    inUse.store (nullptr);
}

void SamplePlayer::renderAudition (Audition& audition, const juce::AudioSourceChannelInfo& info) noexcept
{
    const auto serial = audition.serial;
    if (serial <= transport.stopped.load() || serial <= transport.ended.load() || serial <= transport.failed.load())
        return;

    if (serial != resampledSerial)
    {
        resampledSerial = serial;
        resamplePosition = 1.0;
        for (auto& channel : history)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        std::fill (&filterState[0][0][0], &filterState[0][0][0] + sizeof (filterState) / sizeof (double), 0.0);
    }

    // Read before the frames are counted: once it is set, every frame is in the ring.
    const bool allRead = audition.allRead.load();

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    audition.fifo.prepareToRead (audition.fifo.getNumReady(), start1, size1, start2, size2);
    const int available = size1 + size2;

    const auto& ring = audition.ring;
    auto& out = *info.buffer;
    const int channels = juce::jmin (2, out.getNumChannels());
    const float gain = audition.gain;
    const double rate = deviceRate.load();
    const double ratio = audition.fileRate > 0.0 && rate > 0.0 ? audition.fileRate / rate : 1.0;

    int used = 0;

    if (ratio == 1.0)
    {
        // The file's own frames, untouched but for the gain.
        const int frames = juce::jmin (available, info.numSamples);
        const int first = juce::jmin (frames, size1);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* dest = out.getWritePointer (ch, info.startSample);
            juce::FloatVectorOperations::addWithMultiply (dest, ring.getReadPointer (ch, start1), gain, first);
            if (frames > first)
                juce::FloatVectorOperations::addWithMultiply (dest + first, ring.getReadPointer (ch, start2), gain, frames - first);
        }

        used = frames;
    }
    else
    {
        const auto ringIndex = [=] (int k) { return k < size1 ? start1 + k : start2 + (k - size1); };
        auto position = resamplePosition;
        const auto& filter = audition.antiAlias;
        const int sections = filter.deviceRate == rate ? filter.count : 0;

        for (int i = 0; i < info.numSamples; ++i)
        {
            while (position >= 1.0 && used < available)
            {
                const int index = ringIndex (used++);
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& h = history[ch];
                    h[0] = h[1];
                    h[1] = h[2];
                    h[2] = h[3];
                    h[3] = lowPass (filter, filterState[ch], sections, ring.getSample (ch, index));
                }
                position -= 1.0;
            }

            // Not read yet (or past the end): the rest of the block stays as it is.
            if (position >= 1.0)
                break;

            for (int ch = 0; ch < channels; ++ch)
                out.addSample (ch, info.startSample + i, gain * lagrange (history[ch], (float) position));

            position += ratio;
        }

        resamplePosition = position;
    }

    audition.fifo.finishedRead (used);
    audition.taken.store (audition.taken.load() + used);

    if (allRead && used == available)
        raiseTo (transport.ended, serial);
}
