/*
 * Drives the grain synth the way an audio callback would. The constructor wires the sample slots,
 * the voice-behavior listener and the model, then calls prepare. render cuts a run into device
 * blocks, and processBlock sets the tempo and cuts each block into slices of at most
 * maxSliceLength samples. For each slice, handleSlice applies the voice behavior, handles every
 * MIDI event, picks the display voice, and then either renders the live voices or rests the model
 * before ending the buffer. loadSample keeps a copy of each slot's audio so that prepare can hand
 * it over again at a new rate.
 */
#include "support/EngineHarness.h"

#include "fx/FXModel.h"
#include "fx/FXModelConfig.h"

#include <algorithm>
#include <cmath>

namespace quenloft_test
{
EngineHarness::EngineHarness (double rate, bool withEffects)
    : rig (withEffects), voiceBehavior (*rig.host.voiceBehavior)
{
    slot1.repitchParameter = rig.host.sample1Repitch;
    slot2.repitchParameter = rig.host.sample2Repitch;
    // When either slot begins swapping its audio, every voice is hard-killed at once.
    slot1.swapBeginCallback = [this] { synth.hardKillAll(); };
    slot2.swapBeginCallback = [this] { synth.hardKillAll(); };

    // processBlock and handleSlice reach the model only through synth.parameters, which is set
    // here.
    synth.setParameters (&model());

    // The curves that depend on the sample read slot 1's own length.
    rig.curves.grainCurveContext.sample1Length = &slot1.length;

    // Each change of the choice only records a request; handleSlice calls applyVoiceBehavior at
    // the start of every slice, so the change takes effect on the next slice.
    voiceBehaviorCallback = std::make_unique<ParameterCallback> (&voiceBehavior,
                                                                 [this] { synth.requestVoiceBehavior (voiceBehavior.getIndex()); });
    voiceBehavior.addListener (voiceBehaviorCallback.get());

    // Room for the events of a normal block, so slicing never allocates.
    sliceMidi.ensureSize (2048);

    // prepare needs the wiring above. With no sample loaded yet, both loadedRates are 0 and no
    // slot is reloaded.
    prepare (rate);
}

EngineHarness::~EngineHarness() = default;

void EngineHarness::prepare (double rate)
{
    sampleRate = rate;

    // Every voice is hard-killed and then released before the new rate reaches the synth and the
    // model.
    synth.hardKillAll();
    for (auto* v : synth.voices)
        v->release();
    synth.setSampleRate (rate);
    model().setSampleRate ((int) rate);

    for (auto* slot : { &slot1, &slot2 })
    {
        slot->engineSampleRate = (int) rate;
        slot->skipRepitchOnce = true;
    }
    // A slot is reloaded only when loadSample stored audio for it (rate above 0). The stored copy
    // goes in at its file rate, against the engineSampleRate just set.
    for (int i = 0; i < 2; ++i)
        if (loadedRates[(size_t) i] > 0)
            (i == 0 ? slot1 : slot2).requestSetAudio (loadedAudio[(size_t) i], loadedRates[(size_t) i], {});

    // This runs only when the rig was built with effects; otherwise fxModel is null.
    if (rig.fxModel != nullptr)
    {
        // The effects are prepared for stereo at the longest slice processBlock ever cuts.
        juce::dsp::ProcessSpec spec { rate, (juce::uint32) maxSliceLength, 2 };
        rig.fxModel->prepare (spec);
        rig.fxConfig->resetLastValues();
        rig.fxModel->restoreParametersToCurrentValues();
    }
}

void EngineHarness::loadSample (int slotIndex, const juce::AudioBuffer<float>& audio, int fileSampleRate)
{
    // Out-of-range indices are clamped, so -3 selects slot 0 and 5 selects slot 1.
    const auto i = (size_t) std::clamp (slotIndex, 0, 1);
    // The copy is what a later prepare hands back to the slot.
    loadedAudio[i].makeCopyOf (audio);
    loadedRates[i] = fileSampleRate;
    (i == 0 ? slot1 : slot2).requestSetAudio (audio, fileSampleRate, {});
}

void EngineHarness::setVoiceBehavior (int choiceIndex)
{
    // Through the host call, which tells the listeners even when the choice does not change.
    voiceBehavior.setValueNotifyingHost (voiceBehavior.convertTo0to1 ((float) choiceIndex));
}

bool EngineHarness::selectOption (QuenloftCore::MPF& parameter, const juce::String& optionName)
{
    const auto& names = parameter.scalingNames;
    const auto found = std::find (names.begin(), names.end(), optionName);
    if (found == names.end())
        return false;
    // The option's index is its position in scalingNames; with duplicate names, the first match
    // wins.
    parameter.setSelectedScalingOption ((int) std::distance (names.begin(), found));
    return true;
}

juce::MidiBuffer EngineHarness::noteOn (int note, int velocity, int position)
{
    // A buffer holding a single event on MIDI channel 1, at the given sample position.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), position);
    return midi;
}

juce::MidiBuffer EngineHarness::noteOff (int note, int position)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, note), position);
    return midi;
}

//==============================================================================
juce::AudioBuffer<float> EngineHarness::render (int numSamples, const juce::MidiBuffer& midi, int blockSize)
{
    // A numSamples of 0 or less gives an empty buffer, and no block is processed.
    juce::AudioBuffer<float> out (2, std::max (numSamples, 0));
    out.clear();
    // The block is always allocated with at least one sample.
    juce::AudioBuffer<float> block (2, std::max (blockSize, 1));
    juce::MidiBuffer blockMidi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block takes whatever remains: 1000 samples in blocks of 512 give 512, then 488.
        const int n = std::min (blockSize, numSamples - start);
        // Shrinking keeps the storage (avoidReallocating) and drops the contents, which
        // processBlock clears anyway.
        block.setSize (2, n, false, false, true);
        blockMidi.clear();
        // Events are rebased to the block's start, so one at 700 lands at 188 in the second block
        // of 512; events outside the run are dropped.
        for (const auto meta : midi)
            if (meta.samplePosition >= start && meta.samplePosition < start + n)
                blockMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition - start);

        processBlock (block, blockMidi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

void EngineHarness::processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // The block time is in seconds, taken from the high-resolution millisecond counter.
    synth.blockTime = juce::Time::getMillisecondCounterHiRes() * 0.001;

    // A host tempo of 0, below 0 or not finite would give the synced spacings an infinite or
    // negative length; it counts as no tempo.
    tempo = hostTempo.has_value() && std::isfinite (*hostTempo) && *hostTempo > 0.0 ? *hostTempo : 120.0;
    // The rig's tempo is the value the grain curves read through their context pointer; the model
    // gets the same tempo as BPM.
    rig.tempo = tempo;
    synth.parameters->setBpm ((float) tempo);

    juce::ScopedNoDenormals noDenormals;
    buffer.clear();

    const int total = buffer.getNumSamples();
    for (int start = 0; start < total;)
    {
        // A block of 1200 samples becomes slices of 512, 512 and 176.
        const int n = std::min (maxSliceLength, total - start);
        // The view aliases both channels of the buffer from start onwards, so rendering into it
        // writes the block in place.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, n);

        // Positions are rebased to the slice's start, as render does for blocks.
        sliceMidi.clear();
        for (const auto meta : midi)
            if (meta.samplePosition >= start && meta.samplePosition < start + n)
                sliceMidi.addEvent (meta.data, meta.numBytes, meta.samplePosition - start);

        handleSlice (view, sliceMidi, n);

        // Each slot's audio-thread handshake runs after every slice, not once per block.
        slot1.permissionToSetAudio();
        slot2.permissionToSetAudio();
        start += n;
    }
}

//==============================================================================
void EngineHarness::handleSlice (juce::AudioBuffer<float>& view, const juce::MidiBuffer& midi, int n)
{
    // Any behavior requested since the last slice takes effect before this slice's notes.
    synth.applyVoiceBehavior();

    // Every event of the slice is handled before any voice renders. Event positions inside the
    // slice are not used, so a note starts with the slice.
    for (const auto meta : midi)
        handleMidi (meta.getMessage(), view, n);

    // The display voice is chosen after this slice's notes have changed the held list.
    chooseDisplayVoice();

    bool rendered = false;
    for (auto* v : synth.voices)
    {
        // Only alive voices render, and any one of them clears resting.
        if (! v->isAlive)
            continue;
        v->renderNextBlock (view, n);
        synth.resting = false;
        rendered = true;
    }

    // With no voice rendered, the rest, the no-grain mark and restCalls happen only on the first
    // silent slice, because resting stays set until a note event or a rendering voice clears it.
    // The static effect values are handled on every silent slice.
    if (! rendered)
    {
        if (! synth.resting)
        {
            synth.parameters->rest();
            synth.grainCache.markNoGrain();
            synth.resting = true;
            ++restCalls;
        }
        synth.parameters->handleFXStaticValues();
    }

    // The buffer end and the sample counter advance on every slice, silent or not.
    synth.parameters->endOfBuffer (n);
    synth.sampleCounter += n;
    ++slicesRendered;
}

void EngineHarness::handleMidi (const juce::MidiMessage& message, juce::AudioBuffer<float>& view, int n)
{
    if (message.isNoteOn())
    {
        synth.resting = false;
        if (synth.mono)
            noteOnMono (message.getNoteNumber(), message.getVelocity());
        else
            noteOnPoly (message.getNoteNumber(), message.getVelocity(), view, n);
    }
    else if (message.isNoteOff())
    {
        synth.resting = false;
        handleNoteOff (message.getNoteNumber());
    }
    else if (message.isPitchWheel())
    {
        // The 14-bit wheel value is centred: 8192 gives 0, 0 gives -1, and 16383 gives about
        // 0.99988.
        synth.parameters->setPitchWheel ((float) (message.getPitchWheelValue() - 8192) / 8192.0f, 0);
    }
    else if (message.isController() && message.getControllerNumber() == 1)
    {
        // Only controller 1 is read: 127 gives 1 and 64 gives about 0.504. Any other message is
        // ignored.
        synth.parameters->setModWheel ((float) message.getControllerValue() / 127.0f, 0);
    }
}

// Starts the voice with the synth's previousNote and the current sampleCounter. Callers set
// previousNote afterwards, so the voice sees the note before this one.
void EngineHarness::startVoice (int index, int note, int velocity) noexcept
{
    synth.voice (index).startNote (note, synth.previousNote, velocity, 0, synth.sampleCounter);
}

void EngineHarness::noteOnPoly (int note, int velocity, juce::AudioBuffer<float>& view, int n)
{
    synth.heldNotes.pushFront (note);
    const int count = synth.getNumVoices();

    // The same note sounding already: its newest voice starts again.
    int chosen = -1;
    // Starts below any voice stamp, so the first matching voice always replaces it, and later ones
    // only if newer.
    double newest = -100000.0;
    for (int i = 0; i < count; ++i)
    {
        const auto& v = synth.voice (i);
        if (v.note == note && (v.isActive || v.isAlive) && v.noteOnStamp > newest)
        {
            newest = v.noteOnStamp;
            chosen = i;
        }
    }

    // Otherwise the lowest-indexed voice that is not alive is chosen.
    for (int i = 0; chosen < 0 && i < count; ++i)
        if (! synth.voice (i).isAlive)
            chosen = i;

    // With every voice alive, the voice with the smallest noteOnStamp is stolen; ties keep the
    // lowest index.
    if (chosen < 0)
    {
        // Steal the oldest; its last samples in this slice fall to 0 so the cut does not click.
        chosen = 0;
        for (int i = 1; i < count; ++i)
            if (synth.voice (i).noteOnStamp < synth.voice (chosen).noteOnStamp)
                chosen = i;

        auto& stolen = synth.voice (chosen);
        synth.heldNotes.removeOldest (stolen.note);
        // The stolen voice renders its part of this slice before it restarts, so its tail is faded
        // rather than cut.
        stolen.renderNextBlock (view, n);

        // m is 10, or the slice length if shorter. With m 10, the last ten samples are scaled by
        // 0.9, 0.8 and so on down to 0, so the slice's final sample is silent.
        const int m = std::min (n, 10);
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

void EngineHarness::noteOnMono (int note, int velocity)
{
    synth.heldNotes.pushFront (note);
    auto& current = synth.voice (synth.monoVoiceIndex);

    // Under legato with an active voice, the same voice keeps sounding and only its note changes,
    // with the old note kept as its previousNote.
    if (synth.legato && current.isActive)
    {
        current.previousNote = current.note;
        current.note = note;
    }
    else
    {
        current.startFadeOut();
        // The next voice in the ring takes the note, so with 4 voices, index 3 wraps to 0.
        synth.monoVoiceIndex = (synth.monoVoiceIndex + 1) % synth.getNumVoices();
        startVoice (synth.monoVoiceIndex, note, velocity);
    }
    synth.previousNote = note;
}

void EngineHarness::handleNoteOff (int note)
{
    synth.heldNotes.removeOldest (note);

    // The note-off goes to the oldest voice still sounding this note, the one with the smallest
    // stamp.
    int index = -1;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const auto& v = synth.voice (i);
        if (v.note == note && (v.isActive || v.isAlive) && (index < 0 || v.noteOnStamp < synth.voice (index).noteOnStamp))
            index = i;
    }
    // If no voice sounds the note, only the held list changes.
    if (index < 0)
        return;

    auto& v = synth.voice (index);
    // In poly mode, or in mono with no held note left, the voice is released.
    if (! synth.mono || synth.heldNotes.empty())
    {
        v.release();
    }
    else if (! synth.legato)
    {
        // In mono without legato, the voice fades, and the newest still-held note restarts on the
        // next voice at velocity 100.
        v.startFadeOut();
        synth.monoVoiceIndex = (index + 1) % synth.getNumVoices();
        const int newest = synth.heldNotes.front();
        startVoice (synth.monoVoiceIndex, newest, 100);
        synth.previousNote = newest;
    }
    else
    {
        // Under legato, the sounding voice moves to the newest held note.
        v.previousNote = v.note;
        v.note = synth.heldNotes.front();
    }
}

void EngineHarness::chooseDisplayVoice() noexcept
{
    if (synth.heldNotes.empty())
        return;

    // The display voice is the newest voice sounding the newest held note, or voice 0 if none
    // does; with no held note, the mark stays where it was.
    const int newest = synth.heldNotes.front();
    int chosen = -1;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        const auto& v = synth.voice (i);
        if (v.note == newest && (v.isActive || v.isAlive) && (chosen < 0 || v.noteOnStamp > synth.voice (chosen).noteOnStamp))
            chosen = i;
    }
    if (chosen < 0)
        chosen = 0;

    // If that voice is already marked, nothing is rewritten, so at most one voice ever carries the
    // flag.
    if (synth.voice (chosen).modifiersState.isDisplayVoice)
        return;
    for (auto* v : synth.voices)
        v->modifiersState.isDisplayVoice = false;
    synth.voice (chosen).modifiersState.isDisplayVoice = true;
}
} // namespace quenloft_test
