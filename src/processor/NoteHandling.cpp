#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>

namespace
{
// Stamps are never this low, so any sounding voice beats it.
constexpr double noStamp = -100000.0;
// A stolen voice's last samples in its slice fall to 0 over at most this many.
constexpr int stealFadeLength = 10;
// A mono voice started again for a note still held, after the newer one was let go.
constexpr int retriggerVelocity = 100;

bool isSounding (const QuenloftCore::SynthVoice& v) noexcept
{
    return v.isActive || v.isAlive;
}
} // namespace

void DravikAudioProcessor::renderSlice (juce::AudioBuffer<float>& view, int n)
{
    // A voice mode chosen on another thread since the last slice.
    synth.applyVoiceBehavior();

    synth.blockTime = juce::Time::getMillisecondCounterHiRes() * 0.001;

    for (const auto event : sliceMidi)
        handleMidiEvent (event.data, event.numBytes, view, n);

    chooseDisplayVoice();

    // The sounding voices render in groups, each group's grains side by side.
    using QuenloftCore::SynthVoice;
    std::array<SynthVoice*, SynthVoice::maxRenderedTogether> group {};
    int grouped = 0;
    bool rendered = false;
    for (auto* voice : synth.voices)
    {
        if (! voice->isAlive)
            continue;
        group[(size_t) grouped++] = voice;
        if (grouped == (int) group.size())
        {
            SynthVoice::renderTogether (group.data(), grouped, view, n);
            grouped = 0;
        }
        synth.resting = false;
        rendered = true;
    }
    if (grouped > 0)
        SynthVoice::renderTogether (group.data(), grouped, view, n);

    if (! rendered)
    {
        if (! synth.resting)
        {
            parameters.rest();
            synth.grainCache.markNoGrain();
            synth.resting = true;
        }
        parameters.handleFXStaticValues();
    }

    parameters.endOfBuffer (n);
    synth.sampleCounter += n;
}

void DravikAudioProcessor::handleMidiEvent (const juce::uint8* data, int numBytes, juce::AudioBuffer<float>& view,
                                            int n)
{
    // Read from the raw bytes: a message object would allocate for a long system-exclusive one.
    // The channel plays no part.
    if (numBytes < 3)
        return;

    // Notes and wheels set the editor's pictures moving.
    wakeInterface();

    const int status = data[0] & 0xf0;
    const int first = data[1] & 0x7f;
    const int second = data[2] & 0x7f;

    if (status == 0x90 && second > 0)
    {
        synth.resting = false;
        if (synth.mono)
            noteOnMono (first, second);
        else
            noteOnPoly (first, second, view, n);
    }
    else if (status == 0x80 || status == 0x90)
    {
        synth.resting = false;
        noteOff (first);
    }
    else if (status == 0xe0)
    {
        const int value = first | (second << 7);
        parameters.setPitchWheel ((float) (value - 8192) / 8192.0f, 0);
    }
    else if (status == 0xb0 && first == 1)
    {
        parameters.setModWheel ((float) second / 127.0f, 0);
    }
}

void DravikAudioProcessor::startVoice (int index, int note, int velocity) noexcept
{
    synth.voice (index).startNote (note, synth.previousNote, velocity, 0, synth.sampleCounter);
}

void DravikAudioProcessor::noteOnPoly (int note, int velocity, juce::AudioBuffer<float>& view, int n)
{
    synth.heldNotes.pushFront (note);
    const int count = synth.getNumVoices();

    // The same note sounding already: its newest voice starts again.
    int chosen = -1;
    double newest = noStamp;
    for (int i = 0; i < count; ++i)
    {
        const auto& v = synth.voice (i);
        if (v.note == note && isSounding (v) && v.noteOnStamp > newest)
        {
            newest = v.noteOnStamp;
            chosen = i;
        }
    }

    for (int i = 0; chosen < 0 && i < count; ++i)
        if (! synth.voice (i).isAlive)
            chosen = i;

    if (chosen < 0)
    {
        chosen = 0;
        for (int i = 1; i < count; ++i)
            if (synth.voice (i).noteOnStamp < synth.voice (chosen).noteOnStamp)
                chosen = i;

        // The stolen voice finishes this slice with its old note, and everything the slice holds
        // by then falls to 0 at its end, so the cut does not click.
        auto& stolen = synth.voice (chosen);
        synth.heldNotes.removeOldest (stolen.note);
        stolen.renderNextBlock (view, n);

        const int m = std::min (n, stealFadeLength);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* data = view.getWritePointer (ch);
            for (int k = 0; k < m; ++k)
                data[n - m + k] *= 1.0f - (float) (k + 1) / (float) m;
        }
    }

    startVoice (chosen, note, velocity);
    synth.previousNote = note;
}

void DravikAudioProcessor::noteOnMono (int note, int velocity)
{
    synth.heldNotes.pushFront (note);
    auto& current = synth.voice (synth.monoVoiceIndex);

    if (synth.legato && current.isActive)
    {
        current.previousNote = current.note;
        current.note = note;
    }
    else
    {
        current.startFadeOut();
        synth.monoVoiceIndex = (synth.monoVoiceIndex + 1) % synth.getNumVoices();
        startVoice (synth.monoVoiceIndex, note, velocity);
    }
    synth.previousNote = note;
}

void DravikAudioProcessor::noteOff (int note)
{
    synth.heldNotes.removeOldest (note);

    int index = -1;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const auto& v = synth.voice (i);
        if (v.note == note && isSounding (v) && (index < 0 || v.noteOnStamp < synth.voice (index).noteOnStamp))
            index = i;
    }
    if (index < 0)
        return;

    auto& v = synth.voice (index);
    if (! synth.mono || synth.heldNotes.empty())
    {
        v.release();
    }
    else if (! synth.legato)
    {
        v.startFadeOut();
        synth.monoVoiceIndex = (index + 1) % synth.getNumVoices();
        const int newest = synth.heldNotes.front();
        startVoice (synth.monoVoiceIndex, newest, retriggerVelocity);
        synth.previousNote = newest;
    }
    else
    {
        v.previousNote = v.note;
        v.note = synth.heldNotes.front();
    }
}

void DravikAudioProcessor::chooseDisplayVoice() noexcept
{
    if (synth.heldNotes.empty())
        return;

    const int newest = synth.heldNotes.front();
    int chosen = -1;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const auto& v = synth.voice (i);
        if (v.note == newest && isSounding (v) && (chosen < 0 || v.noteOnStamp > synth.voice (chosen).noteOnStamp))
            chosen = i;
    }
    if (chosen < 0)
        chosen = 0;

    if (synth.voice (chosen).modifiersState.isDisplayVoice)
        return;
    for (auto* voice : synth.voices)
        voice->modifiersState.isDisplayVoice = false;
    synth.voice (chosen).modifiersState.isDisplayVoice = true;
}
