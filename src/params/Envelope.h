#pragma once

#include "params/EnvelopeFormula.h"
#include "params/MPF.h"
#include "params/Modifier.h"

#include <array>
#include <atomic>

// The envelope curves of the editor panels that show one envelope. While the envelope runs for the
// display voice it moves a position marker along each of them.
//
// Threads: panels add and remove their curves on the message thread while the audio thread writes
// into the listed ones. The list is a fixed set of atomic slots, so the audio thread neither
// allocates nor locks; a removal waits until no pass over the slots is under way, so a curve taken
// out may be destroyed straight after.
class EnvelopeBroadcaster
{
public:
    // More panels than the editor ever shows of one envelope.
    static constexpr int capacity = 8;

    EnvelopeBroadcaster() noexcept;
    ~EnvelopeBroadcaster() = default;

    // Message thread. False when the curve is already listed or every slot is taken; the panel then
    // shows no moving marker but works otherwise.
    bool addFormula (EnvelopeFormula* formula) noexcept;

    // Message thread. Returns once the audio thread can no longer reach the curve: call it before
    // the curve dies. A curve that is not listed is ignored.
    void removeFormula (EnvelopeFormula* formula) noexcept;

    bool containsFormula (const EnvelopeFormula* formula) const noexcept;

    // Calls fn (EnvelopeFormula&) for every listed curve. Any thread; never waits, never allocates.
    template <typename Function>
    void forEachFormula (Function&& fn) const noexcept
    {
        readers.fetch_add (1, std::memory_order_seq_cst);
        for (const auto& slot : formulas)
            if (auto* formula = slot.load (std::memory_order_seq_cst))
                fn (*formula);
        readers.fetch_sub (1, std::memory_order_seq_cst);
    }

private:
    std::array<std::atomic<EnvelopeFormula*>, capacity> formulas;
    mutable std::atomic<int> readers { 0 };

    JUCE_DECLARE_NON_COPYABLE (EnvelopeBroadcaster)
};

// An attack-decay-sustain-release generator. Stage times run from 1 ms to 8192 ms on a
// square-root-exponential scale; each ramp has its own tension. One object serves every voice;
// the stage and progress of each voice live in its ModifiersState.
class Envelope : public QuenloftCore::Modifier,
                 public EnvelopeBroadcaster
{
public:
    // Stages as stored in the voice state.
    enum Stage
    {
        attackStage = 0,
        decayStage = 1,
        sustainStage = 2,
        releaseStage = 3
    };

    // id 4..6, index 0..2 (the slot in the voice state's envelope arrays). Parameters are not owned.
    Envelope (int id,
              int index,
              QuenloftCore::MPF* attack,
              QuenloftCore::MPF* decay,
              QuenloftCore::MPF* sustain,
              QuenloftCore::MPF* release,
              QuenloftCore::MPF* attackTension,
              QuenloftCore::MPF* decayTension,
              QuenloftCore::MPF* releaseTension);

    float valueAt (float t, QuenloftCore::ModifiersState& state) override;
    float getAmount() override { return 1.0f; }

    // The ramp shape: 1 at progress 0 falling to 0 at progress 1, straight at tension 0.5, falling
    // fast at first above it and slowly at first below it. Past progress 1 it goes negative.
    static float tensionCurve (float progress, float tension) noexcept;

    // Stage length in milliseconds for a stage parameter value: 2^(13 sqrt v).
    static float stageMilliseconds (float value) noexcept;

    QuenloftCore::MPF* attack;
    QuenloftCore::MPF* decay;
    QuenloftCore::MPF* sustain;
    QuenloftCore::MPF* release;
    QuenloftCore::MPF* attackTension;
    QuenloftCore::MPF* decayTension;
    QuenloftCore::MPF* releaseTension;
    int index;
    int sampleRate = 44100;

private:
    float progressStep (float stageValue, float dt) const noexcept;
    void showPosition (const QuenloftCore::ModifiersState& state) const noexcept;

    JUCE_DECLARE_NON_COPYABLE (Envelope)
};
