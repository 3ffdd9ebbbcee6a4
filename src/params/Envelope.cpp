/*
 * Runs an attack, decay, sustain and release envelope for each voice state and shows registered
 * formula displays where the display voice is on it. valueAt moves state.envStage and envProgress
 * for this envelope's index forward by the time since its last call. Each stage's parameter
 * becomes a duration, and its tension becomes a curve shape. The output is clamped and kept as
 * envLastValue. For the display voice, showPosition maps stage and progress onto the x coordinates
 * of each formula's points. EnvelopeBroadcaster keeps those formulas in atomic slots, so adding
 * and removing take no lock against the pass that reads them.
 */
#include "params/Envelope.h"

#include "params/ModifiersState.h"
#include "platform/UnitClamp.h"

#include <algorithm>
#include <cmath>
#include <thread>

// ---- EnvelopeBroadcaster ----

EnvelopeBroadcaster::EnvelopeBroadcaster() noexcept
{
    for (auto& slot : formulas)
        slot.store (nullptr);
}

// Fails on null, on a formula already present and when no slot is empty; otherwise the first empty
// slot a compare-exchange claims takes it.
bool EnvelopeBroadcaster::addFormula (EnvelopeFormula* formula) noexcept
{
    if (formula == nullptr || containsFormula (formula))
        return false;

    for (auto& slot : formulas)
    {
        EnvelopeFormula* expected = nullptr;
        if (slot.compare_exchange_strong (expected, formula, std::memory_order_seq_cst))
            return true;
    }

    return false;
}

void EnvelopeBroadcaster::removeFormula (EnvelopeFormula* formula) noexcept
{
    if (formula == nullptr)
        return;

    bool found = false;
    // Every slot holding the formula is cleared, not only the first.
    for (auto& slot : formulas)
    {
        EnvelopeFormula* expected = formula;
        if (slot.compare_exchange_strong (expected, nullptr, std::memory_order_seq_cst))
            found = true;
    }

    if (! found)
        return;

    // A pass that registers after this check loads the emptied slot. A pass is a few atomic
    // stores, and between two of them the count drops to zero, so this wait is short.
    while (readers.load (std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

bool EnvelopeBroadcaster::containsFormula (const EnvelopeFormula* formula) const noexcept
{
    return formula != nullptr
        && std::any_of (formulas.begin(), formulas.end(), [formula] (const auto& slot) { return slot.load() == formula; });
}

// ---- Envelope ----

namespace
{
constexpr float instantAttack = 0.00015f;
} // namespace

Envelope::Envelope (int idToUse,
                    int indexToUse,
                    QuenloftCore::MPF* attackToUse,
                    QuenloftCore::MPF* decayToUse,
                    QuenloftCore::MPF* sustainToUse,
                    QuenloftCore::MPF* releaseToUse,
                    QuenloftCore::MPF* attackTensionToUse,
                    QuenloftCore::MPF* decayTensionToUse,
                    QuenloftCore::MPF* releaseTensionToUse)
    : Modifier (idToUse, false, true),
      attack (attackToUse),
      decay (decayToUse),
      sustain (sustainToUse),
      release (releaseToUse),
      attackTension (attackTensionToUse),
      decayTension (decayTensionToUse),
      releaseTension (releaseTensionToUse),
      index (indexToUse)
{
    jassert (index >= 0 && index < 3);
    depth = 1.0f;
}

float Envelope::tensionCurve (float q, float k) noexcept
{
    // At k = 0.5 the exponent a below is 0 and the formula would be 0/0, so the straight line is
    // returned.
    if (k == 0.5f)
        return 1.0f - q;

    // k from 0 to 1 gives a from -10 to 10, and the curve falls from 1 at q = 0 to 0 at q = 1. At
    // q = 0.5, k = 1 gives about 0.007 (a fast fall) and k = 0 about 0.993 (a slow one).
    const float a = 20.0f * k - 10.0f;
    const float end = std::exp (-a);
    return (std::exp (-q * a) - end) / (1.0f - end);
}

float Envelope::stageMilliseconds (float v) noexcept
{
    // v = 0 gives 1 ms, v = 0.25 about 90.5 ms and v = 1 gives 8192 ms; negative values count as
    // 0.
    return std::pow (2.0f, 13.0f * std::sqrt (v > 0.0f ? v : 0.0f));
}

float Envelope::progressStep (float stageValue, float dt) const noexcept
{
    // The share of the stage that dt covers, with t counting samples: at 48000 Hz a 1 ms stage is
    // 48 samples, so dt = 1 adds 1/48.
    return dt / (static_cast<float> (sampleRate) * stageMilliseconds (stageValue) / 1000.0f);
}

float Envelope::valueAt (float t, QuenloftCore::ModifiersState& state)
{
    const auto i = static_cast<size_t> (index);

    const int stage = state.envStage[i];
    // Progress grows by the time since this envelope's last evaluation for this state, so a stage
    // parameter changed mid-stage changes the speed from then on.
    const float dt = t - state.envLastTime[i];
    state.envLastTime[i] = t;
    const float S = sustain->execute (t, state);

    float out = 0.0f;

    if (state.released)
    {
        // Release starts at progress 0 on the first released evaluation, whatever stage was
        // running.
        if (stage != releaseStage)
        {
            state.envStage[i] = releaseStage;
            state.envProgress[i] = 0.0f;
        }

        const float r = release->execute (t, state);
        state.envProgress[i] += progressStep (r, dt);
        // No end state: past the release time the curve goes negative and the clamp holds 0.
        out = state.envReleaseLevel[i] * tensionCurve (state.envProgress[i], releaseTension->get());
    }
    else if (stage == attackStage)
    {
        const float a = attack->execute (t, state);
        state.envProgress[i] += progressStep (a, dt);

        // An attack at or below instantAttack (about 1.1 ms) goes straight to 1 and the decay.
        if (a <= instantAttack || state.envProgress[i] >= 1.0f)
        {
            state.envProgress[i] = 0.0f;
            state.envStage[i] = decayStage;
            out = 1.0f;
        }
        else
        {
            // The attack rises from 0 to 1 because the falling tension curve is taken from 1.
            out = 1.0f - tensionCurve (state.envProgress[i], attackTension->get());
        }
    }
    else if (stage == decayStage)
    {
        const float d = decay->execute (t, state);
        state.envProgress[i] += progressStep (d, dt);

        if (state.envProgress[i] >= 1.0f)
        {
            state.envProgress[i] = 0.0f;
            state.envStage[i] = sustainStage;
            out = S;
        }
        else
        {
            // S + c rather than a fall from 1 to S: the output holds at 1 for the first (1 - S)
            // share of the decay. Saved sounds are tuned to this shape.
            out = S + tensionCurve (state.envProgress[i], decayTension->get());
        }
    }
    else if (stage == sustainStage)
    {
        out = S;
    }

    // The decay's S + c and the release's negative tail both leave the unit range, so the clamp
    // bounds every stage's output.
    out = QuenloftCore::clampToUnit (out);
    state.envLastValue[i] = out;

    if (state.isDisplayVoice)
        showPosition (state);

    return out;
}

void Envelope::showPosition (const QuenloftCore::ModifiersState& state) const noexcept
{
    const auto i = static_cast<size_t> (index);
    const int stage = state.envStage[i];
    const auto q = static_cast<double> (state.envProgress[i]);

    forEachFormula ([stage, q] (EnvelopeFormula& formula)
    {
        double x = 0.0;
        {
            const Formula::PointsReader reader (formula);
            const auto& points = reader.points();
            // With fewer than four points there is no shape to place the position on, and nothing
            // is recorded.
            if (points.size() < 4)
                return;

            const double p1 = points[1].x;
            const double p2 = points[2].x;
            const double p3 = points[3].x;

            // Attack spans x from 0 to p1 and decay from p1 to p2; sustain sits at p2, and release
            // runs from p2 toward p3 and stops there. With p2 = 2 and p3 = 3, q = 1.5 gives 3.
            if (stage == attackStage)
                x = p1 * q;
            else if (stage == decayStage)
                x = p1 + (p2 - p1) * q;
            else if (stage == sustainStage)
                x = p2;
            else
                x = std::min (p3, p2 + (p3 - p2) * q);
        }

        formula.recordPosition (static_cast<float> (x));

        // Sustain and release report twice per evaluation; the displays only need the count to
        // move.
        if (stage >= sustainStage)
            formula.recordPosition (static_cast<float> (x));
    });
}
