/*
 * Exercises MPF, a host parameter whose execute adds its routings' outputs to the stored value and
 * passes the sum through the selected scaling. The routings are Mod records, filled by hand or
 * loaded through ModMatrix; StubModifier supplies fixed or scripted outputs and counts how often
 * it is asked. Execution is per voice and time. Only the display voice writes the values the
 * editor shows, some outputs are reused within one voice and time, and a modifier driving its own
 * parameter sees its previous output instead of recursing. Names, host text, scaling options,
 * their listeners and evaluation during matrix edits on another thread are covered too.
 */
#include "params/MPF.h"
#include "params/ModMatrix.h"
#include "StubModifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <thread>

using namespace QuenloftCore;

namespace
{
// Identity without limits, so a test sees the raw sum that reaches the scaling.
std::unique_ptr<Scaling> identity() { return std::make_unique<PolynomialScaling> (1.0f, 0.0f, 1.0f); }

std::unique_ptr<MPF> makeParam (const juce::String& name, float value, int knobId)
{
    // After the knob id come group 0, no text function, an option named "default", interval 0 and
    // not bipolar. The later checks of group, scalingNames, scalingIntervals and scalingBipolar
    // read these back in that order.
    return std::make_unique<MPF> (name, value, identity(), knobId, 0, nullptr, "default", 0.0f, false);
}

struct CountingListener : ScalingOptionListener
{
    // Each call is counted; with a log, the tag is appended so the order across several listeners
    // shows.
    explicit CountingListener (std::vector<int>* logToUse = nullptr, int tagToUse = 0) : log (logToUse), tag (tagToUse) {}
    void scalingOptionChanged() override
    {
        ++calls;
        if (log != nullptr)
            log->push_back (tag);
    }
    int calls = 0;
    std::vector<int>* log;
    int tag;
};
} // namespace

TEST (MPF, IdIsTheNameWithoutWhiteSpace)
{
    EXPECT_EQ (MPF::idFromName ("lfo1 rate"), "lfo1rate");
    // All white space goes, including tabs, newlines and carriage returns; the hyphen stays.
    EXPECT_EQ (MPF::idFromName (" \tg-filter\n cutoff\r "), "g-filtercutoff");

    MPF p ("lfo1 rate", 0.3f, identity(), 400, 4, nullptr, "hz", 0.0f, false);
    EXPECT_EQ (p.getParameterID(), "lfo1rate");
    EXPECT_EQ (p.getName (100), "lfo1 rate");
    EXPECT_EQ (p.getVersionHint(), 1);
    EXPECT_EQ (p.get(), 0.3f);
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (p).getDefaultValue(), 0.3f);
    EXPECT_EQ (p.displayValue, 0.3f);
    EXPECT_EQ (p.fxDisplayValue, 0.3f);
    // resting stays true until a display voice evaluates the parameter.
    EXPECT_TRUE (p.resting);
    EXPECT_EQ (p.knobId, 400);
    EXPECT_EQ (p.group, 4);
    EXPECT_EQ (p.getNumScalingOptions(), 1);
    EXPECT_EQ (p.getSelectedScalingOption(), 0);
}

TEST (MPF, WithoutRoutingsTheDisplayVoiceShowsTheStoredValue)
{
    MPF p ("size ratio", 0.5f, std::make_unique<BasicScaling> (25.0f, 0.0f), 4, 0, nullptr, "linear", 0.0f, false);
    p.setValueNotifyingHost (0.2f);

    ModifiersState other;
    // The stored 0.2 goes through the 25× scaling, giving 5.
    EXPECT_FLOAT_EQ (p.execute (0.0f, other), 5.0f);
    EXPECT_EQ (p.displayValue, 0.5f);   // only the display voice writes what the editor shows
    EXPECT_TRUE (p.resting);

    ModifiersState display;
    display.isDisplayVoice = true;
    EXPECT_FLOAT_EQ (p.execute (0.0f, display), 5.0f);
    EXPECT_EQ (p.displayValue, 0.2f);
    EXPECT_EQ (p.fxDisplayValue, 0.2f);
    // A display evaluation clears resting.
    EXPECT_FALSE (p.resting);
}

TEST (MPF, SumsActiveRoutingsAndCentresBipolarOnes)
{
    auto p = makeParam ("gain", 0.5f, 1);
    StubModifier lfo (1);
    lfo.output = 0.4f;
    lfo.outputDepth = 0.8f;
    Mod routing;
    routing.id = 1;
    routing.modifier = &lfo;
    routing.modifierId = 1;
    routing.knobId = 1;
    routing.destination = p.get();
    routing.amount = 0.5f;
    p->addModulation (&routing);

    ModifiersState s;
    // The stored 0.5 plus amount 0.5 times output 0.4 gives 0.7. Each later call uses a new time,
    // so no earlier result is reused.
    EXPECT_FLOAT_EQ (p->execute (0.0f, s), 0.7f);

    routing.active = false;
    // An inactive routing adds nothing, leaving the stored value.
    EXPECT_EQ (p->execute (1.0f, s), 0.5f);
    routing.active = true;
    EXPECT_FLOAT_EQ (p->execute (2.0f, s), 0.7f);

    // An output of half the depth is the centre of a bipolar routing.
    routing.bipolar = true;
    // Half the 0.8 depth is taken from the output: 0.5 + 0.5 × (0.4 − 0.4) stays 0.5.
    EXPECT_EQ (p->execute (3.0f, s), 0.5f);
    lfo.output = 0.0f;
    // 0.5 + 0.5 × (0 − 0.4) = 0.3.
    EXPECT_FLOAT_EQ (p->execute (4.0f, s), 0.3f);
    // Evaluation records the destination's knob id in the voice state.
    EXPECT_EQ (s.currentKnob, 1);
}

TEST (MPF, DisplayIsLimitedButTheScalingGetsTheWholeSum)
{
    auto p = makeParam ("pan", 0.2f, 2);
    StubModifier m (11);
    Mod routing;
    routing.modifier = &m;
    routing.amount = 1.0f;
    routing.knobId = 2;
    p->addModulation (&routing);

    ModifiersState s;
    s.isDisplayVoice = true;

    m.output = -0.5f;
    // 0.2 − 0.5 = −0.3 reaches the caller unclamped, while both display values are held at 0.
    EXPECT_FLOAT_EQ (p->execute (0.0f, s), -0.3f);
    EXPECT_EQ (p->displayValue, 0.0f);
    EXPECT_EQ (p->fxDisplayValue, 0.0f);

    m.output = 1.0f;
    // 0.2 + 1 = 1.2 goes to the scaling, but the display shows 1.
    EXPECT_FLOAT_EQ (p->execute (1.0f, s), 1.2f);
    EXPECT_EQ (p->displayValue, 1.0f);

    m.output = std::numeric_limits<float>::quiet_NaN();
    // A NaN output passes through to both the result and the display value; the display limit does
    // not catch it.
    EXPECT_TRUE (std::isnan (p->execute (2.0f, s)));
    EXPECT_TRUE (std::isnan (p->displayValue.load()));
}

TEST (MPF, MemoSharesOneEvaluationPerVoiceAndTime)
{
    auto pitch = makeParam ("pitch", 0.5f, 6);
    auto scan = makeParam ("scan", 0.5f, 7);
    StubModifier lfo1 (1);
    StubModifier random1 (7, false);
    lfo1.output = 0.1f;
    random1.output = 0.2f;

    // A list keeps each record at a fixed address as more are added, which matters because
    // addModulation keeps the pointer.
    std::list<Mod> records;
    auto route = [&records] (Modifier& m, MPF& p) {
        auto& r = records.emplace_back();
        r.modifier = &m;
        r.modifierId = m.id;
        r.destination = &p;
        r.knobId = p.knobId;
        r.amount = 1.0f;
        p.addModulation (&r);
    };
    route (lfo1, *pitch);
    route (random1, *pitch);
    route (lfo1, *scan);
    route (random1, *scan);

    ModifiersState voiceA, voiceB;
    // Each sum is 0.5 + 0.1 + 0.2.
    EXPECT_FLOAT_EQ (pitch->execute (0.0f, voiceA), 0.8f);
    EXPECT_FLOAT_EQ (scan->execute (0.0f, voiceA), 0.8f);
    // For one voice and time, lfo1 is asked once and its output serves both parameters. random1,
    // built with false, is asked once per destination, each time under that destination's knob id.
    EXPECT_EQ (lfo1.calls, 1);
    EXPECT_EQ (random1.calls, 2);
    EXPECT_EQ (random1.askedByKnob, (std::vector<int> { 6, 7 }));
    // The memo is indexed by modifier id: slot 1 holds lfo1's last time and output.
    EXPECT_EQ (voiceA.lastEvalTime[1], 0.0f);
    EXPECT_EQ (voiceA.cachedValue[1], 0.1f);

    // Another voice, or another time, asks again.
    pitch->execute (0.0f, voiceB);
    EXPECT_EQ (lfo1.calls, 2);
    pitch->execute (0.5f, voiceA);
    EXPECT_EQ (lfo1.calls, 3);
}

TEST (MPF, AModulatorDrivingItsOwnParameterGetsItsPreviousOutput)
{
    // p -> [m (amount 1), b (amount 1)]; m's valueAt evaluates p itself.
    auto p = makeParam ("lfo1 gain", 0.5f, 401);
    StubModifier m (1), b (2);
    b.output = 0.1f;
    std::vector<float> inner;
    m.whenAsked = [&] (float t, ModifiersState& s) {
        inner.push_back (p->execute (t, s));
        return 0.2f;
    };

    Mod toM, toB;
    for (auto* r : { &toM, &toB })
    {
        r->amount = 1.0f;
        r->knobId = 401;
        r->destination = p.get();
    }
    toM.modifier = &m;
    toB.modifier = &b;
    p->addModulation (&toM);
    p->addModulation (&toB);

    ModifiersState s;
    // Nested: m is under way, so its cached output (0 after reset) stands in for it.
    EXPECT_FLOAT_EQ (p->execute (0.0f, s), 0.8f);
    ASSERT_EQ (inner.size(), 1u);
    // Inside, m's cached 0 is used and b adds 0.1, giving 0.5 + 0 + 0.1 = 0.6. The outer sum uses
    // m's returned 0.2: 0.5 + 0.2 + 0.1 = 0.8.
    EXPECT_FLOAT_EQ (inner[0], 0.6f);
    EXPECT_EQ (m.calls, 1);

    // At a new time the nested evaluation sees m's previous output for this voice.
    EXPECT_FLOAT_EQ (p->execute (1.0f, s), 0.8f);
    // Now m's cached 0.2 is used inside, so the inner sum matches the outer 0.8; m is still asked
    // once per outer evaluation.
    EXPECT_FLOAT_EQ (inner[1], 0.8f);
    EXPECT_EQ (m.calls, 2);
}

TEST (MPF, HostTextShowsTheCurrentValueWithTheSelectedOption)
{
    std::vector<int> lengths;
    MPF p ("scatter", 0.25f, identity(), 8, 0,
           [&lengths] (float v, int maxLength) { lengths.push_back (maxLength); return "A" + juce::String (v); },
           "quadratic", 0.0f, false);

    auto& host = static_cast<juce::AudioProcessorParameter&> (p);
    EXPECT_EQ (host.getText (0.9f, 8), "A0.25");
    // The text function always receives the current stored value and a maximum length of 0,
    // whatever value and length the host passes.
    EXPECT_EQ (host.getText (0.1f, 0), "A0.25");
    EXPECT_EQ (p.getCurrentValueAsText(), "A0.25");
    EXPECT_EQ (lengths, (std::vector<int> { 0, 0, 0 }));

    p.addScaling (std::make_unique<BasicScaling> (1.0f, 0.0f), [] (float v, int) { return "B" + juce::String (v); },
                  "linear", 0.01f, true);
    // Adding an option leaves the selection where it was.
    EXPECT_EQ (p.getSelectedScalingOption(), 0);
    EXPECT_EQ (host.getText (0.5f, 0), "A0.25");

    // An option without a text function uses the plain number text.
    p.addScaling (identity(), nullptr, "plain", 0.0f, false);
    p.setSelectedScalingOption (2);
    EXPECT_EQ (host.getText (0.5f, 0), "0.25");
    p.setSelectedScalingOption (1);
    EXPECT_EQ (host.getText (0.5f, 0), "B0.25");

    EXPECT_EQ (p.scalingNames, (std::vector<juce::String> { "quadratic", "linear", "plain" }));
    // Each option's name, interval and bipolar flag sit in parallel vectors, in the order added.
    EXPECT_EQ (p.scalingIntervals, (std::vector<float> { 0.0f, 0.01f, 0.0f }));
    EXPECT_EQ (p.scalingBipolar, (std::vector<bool> { false, true, false }));
    EXPECT_EQ (p.scalings.size(), 3u);
    EXPECT_EQ (p.textFunctions.size(), 3u);
}

TEST (MPF, SelectedOptionOutsideTheOptionsIsClamped)
{
    MPF p ("morph", 0.5f, std::make_unique<BasicScaling> (1.0f, 0.0f), 17, 0, nullptr, "x-fade", 0.0f, false);
    p.addScaling (std::make_unique<BasicScaling> (10.0f, 0.0f), nullptr, "follow 1", 0.0f, false);
    p.addScaling (std::make_unique<BasicScaling> (100.0f, 0.0f), nullptr, "weave", 0.0f, false);

    ModifiersState s;
    p.setSelectedScalingOption (7);   // as a saved state from elsewhere may hold
    // An index past the end selects the last option; its 100× scaling turns the stored 0.5 into
    // 50.
    EXPECT_EQ (p.getSelectedScalingOption(), 2);
    EXPECT_FLOAT_EQ (p.execute (0.0f, s), 50.0f);

    p.setSelectedScalingOption (-3);
    // A negative index selects the first option, whose 1× scaling gives 0.5.
    EXPECT_EQ (p.getSelectedScalingOption(), 0);
    EXPECT_FLOAT_EQ (p.execute (0.0f, s), 0.5f);
    EXPECT_EQ (p.getCurrentValueAsText(), "0.5");
}

TEST (MPF, ScalingOptionListenersAreToldInRegistrationOrder)
{
    auto p = makeParam ("rate", 0.5f, 3);
    p->addScaling (identity(), nullptr, "bpm sync", 0.0f, false);

    std::vector<int> log;
    CountingListener a (&log, 1), b (&log, 2), connection (&log, 3);
    p->addScalingOptionListener (&a);
    p->addScalingOptionListener (&connection);
    p->addScalingOptionListener (&b);
    p->addScalingOptionListener (&a);

    p->notifyScalingOptionListeners();
    // A listener added twice is told twice, once per registration, in registration order.
    EXPECT_EQ (log, (std::vector<int> { 1, 3, 2, 1 }));

    // The option chooser's pattern: step out, store, tell the rest, step back in at the end.
    log.clear();
    p->removeScalingOptionListener (&connection);
    p->setSelectedScalingOption (1);
    p->notifyScalingOptionListeners();
    p->addScalingOptionListener (&connection);
    // Selecting an option does not notify by itself: only the explicit call produced these three
    // entries. connection, removed beforehand, heard nothing.
    EXPECT_EQ (log, (std::vector<int> { 1, 2, 1 }));
    // Re-adding puts connection at the end.
    EXPECT_EQ (p->scalingOptionListeners, (std::vector<ScalingOptionListener*> { &a, &b, &a, &connection }));

    p->removeScalingOptionListener (&a);
    // Removing a listener drops every registration of it.
    EXPECT_EQ (p->scalingOptionListeners, (std::vector<ScalingOptionListener*> { &b, &connection }));
}

TEST (MPF, AudioThreadEvaluatesWhileTheMatrixEditsRoutings)
{
    // Run under the sanitizer build, this shows that no evaluation reads a list or record that
    // the message thread has already freed.
    auto p = makeParam ("blur feedback", 0.0f, 13);
    std::vector<std::unique_ptr<StubModifier>> modifiers;
    for (int id = 1; id <= 4; ++id)
    {
        modifiers.push_back (std::make_unique<StubModifier> (id, false));
        // Each stub outputs 1, so every active routing adds exactly its 1/8 amount to the stored
        // 0.
        modifiers.back()->output = 1.0f;
    }

    ModMatrix matrix;
    std::atomic<bool> stop { false };
    std::atomic<int> evaluations { 0 }, badSums { 0 };

    std::thread audio ([&] {
        ModifiersState s;
        float t = 0.0f;
        while (! stop.load())
        {
            // Amounts are 1/8, so every sum is a whole number of eighths between 0 and 4/8.
            const float sum = p->execute (t, s) * 8.0f;
            if (sum != std::floor (sum) || sum < 0.0f || sum > 4.0f)
                badSums.fetch_add (1);
            t += 1.0f;
            evaluations.fetch_add (1);
        }
    });

    // Each round loads four routings, flips routing 2's active state and removes all four in a
    // mixed order. The audio thread thus meets lists of every length while they change.
    for (int round = 0; round < 2000; ++round)
    {
        for (int id = 1; id <= 4; ++id)
            matrix.loadMod (id, modifiers[static_cast<size_t> (id - 1)].get(), 0.125f, p.get(), false);
        matrix.editActiveStateFromId (2, round % 2 == 0);
        for (int id : { 3, 1, 4, 2 })
            matrix.removeModification (id);
    }

    // Guarantees at least 100 evaluations ran before the thread stops, so the check below covers
    // real work.
    while (evaluations.load() < 100)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_EQ (badSums.load(), 0);
    // After the last round, neither the parameter nor the matrix holds any routing.
    EXPECT_TRUE (p->getModulations().empty());
    EXPECT_TRUE (matrix.modifications.empty());
}
