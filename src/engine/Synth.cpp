/*
 * Keeps the notes whose keys are down and owns the voice pool. The constructor builds each voice
 * over both sample slots, with the pool's grain cache and a pointer to the pool's blockTime, which
 * the voices read for as long as the pool lives. A voice-behaviour choice crosses threads through
 * one atomic: requestVoiceBehavior stores it, and applyVoiceBehavior takes it on the audio thread,
 * releases the sounding voices and forgets the held notes.
 */
#include "engine/Synth.h"

#include "engine/Sample.h"

#include <algorithm>

namespace QuenloftCore
{
void HeldNotes::pushFront (int note) noexcept
{
    // When all 128 slots are taken, kept is 127, so the entry at index 127, the oldest, is shifted
    // out. Repeated notes are kept as separate entries.
    const int kept = std::min (count, capacity - 1);
    std::copy_backward (notes.begin(), notes.begin() + kept, notes.begin() + kept + 1);
    notes[0] = note;
    count = kept + 1;
}

bool HeldNotes::removeOldest (int note) noexcept
{
    // Scans from the back, where the oldest entries sit, then shifts the newer tail one place left
    // over the match.
    for (int i = count - 1; i >= 0; --i)
    {
        if (notes[(size_t) i] != note)
            continue;
        std::copy (notes.begin() + i + 1, notes.begin() + count, notes.begin() + i);
        --count;
        return true;
    }
    return false;
}

//==============================================================================
Synth::Synth (Sample& slot1, Sample& slot2, int numVoices)
    : voiceCount (numVoices), sample1 (&slot1), sample2 (&slot2)
{
    grainCache.sample = &slot1;
    for (int i = 0; i < voiceCount; ++i)
        voices.add (new SynthVoice (slot1, slot2, grainCache, &blockTime));
}

Synth::~Synth()
{
    heldNotes.clear();
    grainCache.drawingData.clear();
    grainCache.drawingData.shrink_to_fit();
    // Newest first.
    for (int i = voices.size(); --i >= 0;)
        voices.remove (i);
}

void Synth::hardKillAll() noexcept
{
    for (auto* v : voices)
        v->kill();
    heldNotes.clear();
    resting = true;
}

void Synth::setParameters (ParametersInterface* model) noexcept
{
    parameters = model;
    for (auto* v : voices)
        v->parameters = model;
}

void Synth::addGrainListener (GrainListener* listener)
{
    for (auto* v : voices)
        v->addGrainListener (listener);
}

void Synth::setSampleRate (double rate) noexcept
{
    for (auto* v : voices)
        v->setSampleRate (rate);
}

void Synth::requestVoiceBehavior (int choiceIndex) noexcept
{
    // Clamping means a request can never store noRequest: 5 becomes poly (2) and -3 becomes mono
    // (0).
    pendingVoiceBehavior.store (std::clamp (choiceIndex, (int) monoBehavior, (int) polyBehavior));
}

bool Synth::applyVoiceBehavior() noexcept
{
    // The exchange takes and clears the choice in one step, so each recorded choice is applied at
    // most once.
    const int choice = pendingVoiceBehavior.exchange (noRequest);
    if (choice == noRequest)
        return false;

    if (choice == monoBehavior || choice == legatoBehavior)
    {
        legato = choice == legatoBehavior;
        mono = true;
    }
    else
    {
        // The legato flag is only read in mono play; it keeps its value.
        mono = false;
    }

    // Release rather than kill, so the sounding notes end through their release envelopes.
    for (auto* v : voices)
        if (v->isAlive)
            v->release();

    // A note-off for a key held across the switch then finds nothing to remove.
    heldNotes.clear();
    monoVoiceIndex = 0;
    return true;
}
} // namespace QuenloftCore
