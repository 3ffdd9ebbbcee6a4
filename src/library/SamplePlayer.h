#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Auditions one file of the sample library at a time: played once from its start, loud files
// brought down to an RMS level of -24 dB, quiet ones left alone. The processor adds its output to
// the instrument's output after the effects chain.
//
// Threads: playFileExclusive, prepareToPlay, releaseResources and the destructor run on the
// message thread and take the lock. A new file is opened and measured before the lock is taken,
// so the lock is only held for the short swap of sources. getNextAudioBlock (audio thread) only
// tries the lock and adds nothing to the output while the message thread holds it; it allocates
// nothing unless the host's block outgrows the generous size reserved by prepareToPlay.
//
// The browser may stop an audition with transport.stop() and read transport.isPlaying() without
// the lock; every other access to the transport goes through the lock.
class SamplePlayer : public juce::AudioSource
{
public:
    SamplePlayer();
    ~SamplePlayer() override;

    // Starts the file from its beginning and stops the current audition at once. A path that is
    // not an existing file is ignored (the current audition goes on); a file no registered format
    // reads stops the current audition and leaves the player silent.
    void playFileExclusive (const juce::File& file);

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

    // The gain of the loudness rule for a file's audio; reads the reader from its first frame to
    // its last, one chunk at a time.
    static float measureGain (juce::AudioFormatReader& reader);

    juce::CriticalSection lock;

private:
    juce::AudioBuffer<float> workBuffer;

public:
    juce::AudioFormatManager formatManager;  // the framework's basic formats
    juce::AudioTransportSource transport;

private:
    juce::ResamplingAudioSource resampler { &transport, false, 2 };  // ratio stays 1
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};
