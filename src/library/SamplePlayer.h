#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "files/CheckedAudioFile.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Auditions one file of the sample library at a time: played once from its start, loud files
// brought down to an RMS level of -24 dB, quiet ones left alone. The processor adds its output to
// the instrument's output after the effects chain. A file is read as a sample slot reads it
// (CheckedAudioFile): what a slot would refuse is not auditioned, and no sample that is not
// finite or is absurdly loud is played or measured. The loudness is measured over the whole file
// before it plays, so a file whose damage shows only in its audio (a damaged FLAC frame, a frame
// cut from its middle, a file shorter than its header) is refused then, in the words a slot
// refuses it with, rather than played up to the damage and cut off. A read that fails later (the
// file changed or cut short under the audition, or a disk failing) stops the audition at once, and
// failure() says that the file changed or was cut short on the disk while it played. A file at a
// rate above the device's is low-passed below the device's Nyquist frequency before its rate is
// converted, so that what the device cannot play does not fold back into what it can.
//
// Threads: playFileExclusive, prepareToPlay, releaseResources and the destructor run on the
// message thread. The message thread opens and measures a file and reads its beginning into a ring
// of its own; a background thread reads the rest as the ring empties. The audio thread only takes
// what is in the ring: getNextAudioBlock takes no lock, allocates nothing, never touches the file
// and never frees anything. An audition it may still be reading is freed on the message thread
// once the audio thread has let go of it. A failure the background reader meets is handed over as
// the transport's counters are: the reason is kept under the lock, then the audition is marked
// failed, which the audio thread and the message thread read without a lock.
class SamplePlayer : public juce::AudioSource
{
public:
    SamplePlayer();
    ~SamplePlayer() override;

    // Starts the file from its beginning and stops the current audition at once. A path that is
    // not an existing file is ignored (the current audition goes on); a file no registered format
    // reads, or that a sample slot would refuse (one that is not a regular file, such as a FIFO or
    // a link to a device, or one with more samples than any file may have), stops the current
    // audition and leaves the player silent; so does a file whose audio cannot be read to its end
    // (met while its loudness is measured). Returns why the file does not play, in the reader's
    // few words, or an empty string when it plays.
    juce::String playFileExclusive (const juce::File& file);

    // Why the audition that started last was stopped by a failed read, in the same few words:
    // changedWhilePlaying, as the file was read whole when it started. Empty while it plays well,
    // once it has ended or been stopped without one, and when none started. Message thread.
    juce::String failure();
    static constexpr const char* changedWhilePlaying = "it changed or was cut short on the disk while it played";

    // The frames of its file the audition that started last has played so far. Message thread.
    juce::int64 framesPlayed();

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;

    // Adds the audition to info's region of the buffer.
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    // Constants of the loudness rule.
    static constexpr int measuringChunkFrames = 4096;
    static constexpr int maxMeasuredChannels = 2;
    static constexpr float targetLevelDb = -24.0f;
    static constexpr float silenceLevelDb = -200.0f;
    static constexpr float zeroGainAttenuationDb = -100.0f;

    // Frames of a file held ahead of the audio thread: the first ones are read before the
    // audition starts, the rest as they are played.
    static constexpr int ringFrames = 65536;

    // The gain of the loudness rule for a file's audio; reads the file from its first frame to
    // its last, one chunk at a time, and stops at a read that fails (the file's getProblem() then
    // says why).
    static float measureGain (CheckedAudioFile& file);

    // The anti-alias low-pass: elliptic, flat to 0.1 dB up to 0.45 of the device rate and at least
    // this far down from half the device rate on.
    static constexpr double antiAliasPassband = 0.45;
    static constexpr double antiAliasStopbandDb = -90.0;
    static constexpr int maxAntiAliasSections = 16;

    // Serialises the message thread's operations with the background reader. The audio thread
    // never takes it.
    juce::CriticalSection lock;

    juce::AudioFormatManager formatManager;  // CheckedAudioFile::registerFormats

    // The current audition's state, for the browser: stop() ends it at once, isPlaying() turns
    // false once it has been stopped, has played to its end or has failed. Any thread, no lock.
    class Transport
    {
    public:
        void stop() noexcept;
        bool isPlaying() const noexcept;
        // The loudness rule's gain of the file that plays last.
        float getGain() const noexcept { return gain.load(); }

    private:
        friend class SamplePlayer;

        // Auditions are numbered from 1 in the order they start.
        std::atomic<std::uint64_t> current { 0 };  // 0: none
        std::atomic<std::uint64_t> stopped { 0 };  // every audition up to this one was stopped
        std::atomic<std::uint64_t> ended { 0 };    // the audio thread played this one to its end
        std::atomic<std::uint64_t> failed { 0 };   // a read of this one failed (the reason under the lock)
        std::atomic<float> gain { 1.0f };
    };

    Transport transport;

private:
    struct Audition;
    class BackgroundReader;

    void renderAudition (Audition& audition, const juce::AudioSourceChannelInfo& info) noexcept;
    // Tops up the ring of the latest audition; false once nothing more is to be read. A read that
    // fails stops the audition and keeps why. Under the lock.
    bool topUp();
    // Frees every audition that is neither the current one nor held by the audio thread. Message
    // thread, under the lock.
    void freeUnusedAuditions();

    // Handed to the audio thread: the newest audition, and the one the audio thread is reading
    // (set before it reads the audition, cleared after).
    std::atomic<Audition*> latest { nullptr };
    std::atomic<Audition*> inUse { nullptr };
    // Every audition not yet freed; message thread, under the lock.
    std::vector<std::unique_ptr<Audition>> auditions;
    // Why the audition numbered transport.failed failed; written under the lock before that number.
    juce::String failureReason;
    std::uint64_t lastSerial = 0;

    std::atomic<double> deviceRate { 0.0 };
    std::atomic<bool> prepared { false };

    // The audio thread's own: which audition the resampler's history belongs to, its position
    // between input frames, its last four input frames per channel and the anti-alias filter's
    // state per channel and section.
    std::uint64_t resampledSerial = 0;
    double resamplePosition = 1.0;
    float history[2][4] {};
    double filterState[2][maxAntiAliasSections][2] {};

    std::unique_ptr<BackgroundReader> backgroundReader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};
