#pragma once

#include "engine/GrainCache.h"
#include "engine/SynthVoice.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace QuenloftCore
{
class GrainListener;
class ParametersInterface;
class Sample;

// The notes whose keys are down, newest first. A fixed array, so a note-on on the audio thread
// never allocates; when it is full the oldest entry gives way.
class HeldNotes
{
public:
    static constexpr int capacity = 128;

    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    int operator[] (int i) const noexcept { return notes[(size_t) i]; }
    // The newest note; only when not empty.
    int front() const noexcept { return notes[0]; }

    void pushFront (int note) noexcept;
    // Removes the oldest entry equal to note; false when there is none.
    bool removeOldest (int note) noexcept;
    void clear() noexcept { count = 0; }

private:
    std::array<int, capacity> notes {};
    int count = 0;
};

// The instrument's voices and the shared state that note handling needs. The owner runs the note
// handling and the per-slice loop itself; the pool holds the fields and silences everything at
// once with hardKillAll.
//
// Threads: the audio thread runs the slice loop and the note handling over these fields.
// hardKillAll also runs on the message thread while audio processing is suspended (device
// preparation, sample swaps). The voice-behaviour switch may be moved from any thread; it only
// records the choice, and the audio thread applies it at its next slice (applyVoiceBehavior).
class Synth
{
public:
    static constexpr int defaultVoiceCount = 10;

    // Voice-behaviour choices, by index of the "voice behavior" parameter.
    enum VoiceBehavior
    {
        monoBehavior = 0,
        legatoBehavior = 1,
        polyBehavior = 2
    };

    // Builds voiceCount voices reading both slots, sharing the pool's grain cache and block time.
    Synth (Sample& slot1, Sample& slot2, int voiceCount = defaultVoiceCount);
    ~Synth();

    Synth (const Synth&) = delete;
    Synth& operator= (const Synth&) = delete;

    // Every voice stops at once, every grain back to its free list, no held note, resting.
    void hardKillAll() noexcept;

    // Before playback: the parameter model for the pool and every voice.
    void setParameters (ParametersInterface* model) noexcept;
    // Before playback: one more listener on every voice.
    void addGrainListener (GrainListener* listener);
    // The device rate for every voice.
    void setSampleRate (double rate) noexcept;

    // Any thread: the "voice behavior" parameter moved to choiceIndex (0 mono, 1 legato, 2 poly).
    // Only recorded; the last choice before the audio thread looks wins, and choosing the same
    // mode again still counts as a change.
    void requestVoiceBehavior (int choiceIndex) noexcept;

    // Audio thread, at the start of a slice: applies a recorded choice. Sets the mono and legato
    // flags, releases every sounding voice, empties the held notes and sets the mono voice index
    // to 0. Returns whether there was a choice to apply.
    bool applyVoiceBehavior() noexcept;

    SynthVoice& voice (int index) noexcept { return *voices.getUnchecked (index); }
    int getNumVoices() const noexcept { return voices.size(); }

    //==============================================================================
    const int voiceCount;
    juce::OwnedArray<SynthVoice> voices;
    GrainCache grainCache;
    bool resting = false;
    ParametersInterface* parameters = nullptr;
    int previousNote = 60;
    int monoVoiceIndex = 0;
    bool mono = false;
    bool legato = false;
    HeldNotes heldNotes;
    // Samples rendered so far; the voices' start stamps. A double keeps stealing in start order
    // for any session length (a float stops counting 64-sample slices after about 7 hours).
    double sampleCounter = 0.0;
    Sample* const sample1;
    Sample* const sample2;
    // Start of the current block in seconds, set by the owner; every voice reads it.
    double blockTime = 0.0;

private:
    static constexpr int noRequest = -1;
    std::atomic<int> pendingVoiceBehavior { noRequest };
};
} // namespace QuenloftCore
