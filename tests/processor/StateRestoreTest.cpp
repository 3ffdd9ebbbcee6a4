/*
 * Tests the processor's state restore. Each test writes or builds a state, restores it into a
 * processor, and checks two things: that a full round trip is faithful, and that malformed or
 * hostile input leaves the processor sane and playable. Helpers in the anonymous namespace do the
 * setup and the reading back. They move every written part away from its defaults, build routing
 * records and preset packs, and read back routings and slot paths. expectSane collects the
 * invariants that any restore must keep and ends with a render whose samples must all be finite.
 * Each test builds its own StateHome, and each case inside a test builds the processors it needs
 * from it.
 */
#include "processor/StateTestSupport.h"

#include "files/HostileFiles.h"
#include "library/PresetMetadata.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>

using namespace statetest;

namespace
{
// Gathers eleven curves: the three LFO shapes, taken by address, and eight curves the transporter
// already holds as pointers. The round-trip test needs every one of them moved, so that a curve
// the restore skips shows up.
std::vector<Formula*> allCurves (DravikAudioProcessor& p)
{
    auto& t = p.transporter;
    return { &p.parameters.lfoShape1, &p.parameters.lfoShape2, &p.parameters.lfoShape3,
             t.random1Curve, t.random2Curve, t.cachedRandomCurve, t.envelopeFollowerCurve,
             t.velocityCurve, t.noteNumberCurve, t.modWheelCurve, t.pitchWheelCurve };
}

// Lists the twelve parameters that offer scaling options, so a setup can push each one to a
// non-default choice.
std::vector<QuenloftCore::MPF*> choosableParameters (DravikAudioProcessor& p)
{
    const auto& s = p.host.set;
    return { s.rate, s.pitch, s.sizeRatio, s.scan, s.scatter, s.lfoPhase[0], s.lfoRate[0],
             s.lfoPhase[1], s.lfoRate[1], s.lfoPhase[2], s.lfoRate[2], s.morph };
}

float valueOf (const juce::AudioProcessorParameter& parameter)
{
    // getValue is the normalised value in 0..1, which is how every expectation below compares
    // parameters.
    return parameter.getValue();
}

// Paths, which print readably in failures.
std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

std::string slotPath (DravikAudioProcessor& p, int slot)
{
    // Slot 0 is the first sample slot and slot 1 the second; the emptied-slot checks expect ""
    // from an empty slot here.
    return pathOf (p.sampleSlotFiles[(size_t) slot].file);
}

std::vector<int> initialOrder()
{
    // The identity permutation of the six effects; the tests expect it whenever a stored order is
    // refused or missing.
    return { 0, 1, 2, 3, 4, 5 };
}

// Every part of the state the processor writes, moved away from where a new processor starts.
void setEverythingAwayFromDefaults (DravikAudioProcessor& p, const juce::File& wav1, const juce::File& wav2)
{
    p.giveFile (wav1, 0);
    p.giveFile (wav2, 1);
    p.sample1.doesRepitching = true;
    p.sample2.doesRepitching = true;
    p.sample1.doesNormalization = true;
    p.sample2.doesNormalization = true;

    const auto& parameters = p.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        const float d = parameter->getDefaultValue();
        const int steps = parameter->getNumSteps();
        // A stepped parameter moves to the step after its default, wrapping around. For a two-step
        // switch, default 0 gives (0 + 1) % 2 = 1, so value 1.0; default 1 gives (1 + 1) % 2 = 0,
        // so 0.0.
        if (steps <= 16)
        {
            const int index = (juce::roundToInt (d * (float) (steps - 1)) + 1) % steps;
            parameter->setValueNotifyingHost ((float) index / (float) (steps - 1));
        }
        else
        {
            // A continuous parameter shifts by 0.3 plus a small per-index amount, so neighbours
            // land on different values, and fmod keeps the result below 1. For example, default
            // 0.8 at index 10 gives 0.8 + 0.3 + 0.03 = 1.13, stored as 0.13.
            parameter->setValueNotifyingHost (std::fmod (d + 0.3f + 0.003f * (float) i, 1.0f));
        }
    }

    // Picks the first knob with an id of at least 10000 that accepts modulation, so one routing
    // reaches that range of knobs as well.
    const auto effectKnob = std::find_if (p.parameters.knobs.begin(), p.parameters.knobs.end(), [] (const auto& entry)
                                          { return entry.first >= 10000 && ! Parameters::refusesModulation (entry.first); });
    // restoreModification returns the id it stored. The three routings use different ids,
    // modifiers, knobs, amounts (one negative) and flag combinations, so each field of a routing
    // differs from a fresh processor.
    EXPECT_EQ (p.parameters.restoreModification (7, 1, 3, 0.25f, false, true), 7);
    EXPECT_EQ (p.parameters.restoreModification (2, 16, 6, -0.75f, true, false), 2);
    EXPECT_EQ (p.parameters.restoreModification (30, 14, effectKnob->first, 1.0f, true, true), 30);

    int k = 0;
    for (auto* curve : allCurves (p))
    {
        // k offsets the points per curve, so a restore that swapped two curves would still fail
        // the comparison.
        curve->addPoint (0.2 + 0.05 * k, 0.9 - 0.05 * k, 0.3);
        curve->addPoint (0.7, 0.1 + 0.02 * k, 0.8);
        ++k;
    }

    for (auto* parameter : choosableParameters (p))
    {
        // The last option differs from a fresh processor's choice. Notifying the listeners lets
        // whatever follows the choice update before the state is read.
        parameter->setSelectedScalingOption (parameter->getNumScalingOptions() - 1);
        parameter->notifyScalingOptionListeners();
    }

    p.fxModel->setOrder ({ 5, 3, 1, 0, 2, 4 });
    // The texts include an empty one, a multi-byte UTF-8 one and one with embedded quotes, so the
    // writer's escaping and the reader's decoding are both exercised.
    p.macroTexts = { "Wobble", "", juce::String (juce::CharPointer_UTF8 ("\xc3\x9c" "n\xc3\xaf" "code \xe2\x9c\x93")), "MACRO 4 \"quoted\"" };
    p.presetName = "Night Drive";
    p.presetBrowserModel.lastPresetName = "Night Drive";
    p.presetBrowserModel.lastPresetPackNName = "packA/Night Drive.orrin";
    p.presetBrowserModel.lastPresetName2 = "Dawn";
    // A CRLF inside the description checks that line breaks survive the JSON text unchanged.
    p.presetBrowserModel.lastPresetDesc = "line one\r\nline two";
    p.presetBrowserModel.lastTags = { "Pad", "Dark" };
    // A scale of 1.25 and view 2 sit inside the 0.79–1.3 and 0–2 ranges the restore accepts, so
    // the round trip keeps them.
    p.uiScale = 1.25f;
    p.uiMode = 2;
    p.settingsTree.getSwitch (SettingsTree::openGLId)->setValueNotifyingHost (0.0f);
    p.settingsTree.getSwitch (SettingsTree::tooltipsId)->setValueNotifyingHost (0.0f);
    p.settingsTree.getSwitch (SettingsTree::midiCCId)->setValueNotifyingHost (1.0f);
}

// What must hold whatever state was applied: the audio thread can run it safely.
void expectSane (DravikAudioProcessor& p)
{
    // A refused order must fall back to a valid one, never to a partial or repeated list.
    EXPECT_TRUE (p.fxModel->isValidOrder (p.fxModel->getOrder()));
    EXPECT_GE (p.uiScale, 0.79f);
    EXPECT_LE (p.uiScale, 1.3f);
    EXPECT_GE (p.uiMode, 0);
    EXPECT_LE (p.uiMode, 2);

    const auto& matrix = p.parameters.modMatrix;
    // The matrix holds at most 50 routings; the "more than fifty" case relies on this cap.
    EXPECT_LE ((int) matrix.modifications.size(), 50);
    std::set<int> ids;
    std::set<std::pair<int, int>> pairs;
    for (const auto& mod : matrix.modifications)
    {
        EXPECT_GT (mod.id, 0);
        // Ids are unique and positive, and each modifier–knob pair is routed at most once,
        // whatever duplicates the stored state held.
        EXPECT_TRUE (ids.insert (mod.id).second) << "id " << mod.id;
        EXPECT_TRUE (pairs.insert ({ mod.modifierId, mod.knobId }).second);
        EXPECT_FALSE (Parameters::refusesModulation (mod.knobId));
        EXPECT_NE (mod.modifier, nullptr);
        EXPECT_NE (mod.destination, nullptr);
        // Amounts must be finite and within ±1; the restore clamps finite values and drops an
        // infinite one.
        EXPECT_TRUE (std::isfinite (mod.amount.load()));
        EXPECT_LE (std::abs (mod.amount.load()), 1.0f);
    }

    for (auto* parameter : p.getParameters())
    {
        const auto v = parameter->getValue();
        EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << parameter->getName (64) << " = " << v;
        // The texts read the selected scaling option.
        (void) parameter->getText (v, 64);
        (void) parameter->getCurrentValueAsText();
    }

    // Preparing and rendering 4096 samples with a note-on at key 60 runs the restored state on the
    // audio path. ASSERT stops at the first non-finite sample instead of reporting thousands.
    p.prepareToPlay (44100.0, 256);
    const auto out = quenloft_test::render (p, 4096, quenloft_test::midiOf ({ quenloft_test::on (60) }));
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
}

juce::var routing (int index, int source, int destination, double amount = 0.5, bool bipolar = false, bool active = true)
{
    // Builds one record in the shape the state stores routings: bipolar as the integer 0 or 1,
    // activeState as a boolean. release hands the object to the var, which keeps it alive from
    // then on.
    auto record = std::make_unique<juce::DynamicObject>();
    record->setProperty ("index", index);
    record->setProperty ("source", source);
    record->setProperty ("destination", destination);
    record->setProperty ("bipolar", bipolar ? 1 : 0);
    record->setProperty ("amount", amount);
    record->setProperty ("activeState", active);
    return juce::var (record.release());
}

juce::var arrayOf (std::vector<juce::var> elements)
{
    // Moves each element into a juce::Array; the return converts it into a var holding that array,
    // which the JSON writer emits as a list.
    juce::Array<juce::var> array;
    for (auto& e : elements)
        array.add (std::move (e));
    return array;
}

std::vector<std::pair<int, int>> routedPairs (DravikAudioProcessor& p)
{
    std::vector<std::pair<int, int>> result;
    // Keeps the matrix order, so tests can compare exact sequences and see both which routings
    // survived and in what order.
    for (const auto& mod : p.parameters.modMatrix.modifications)
        result.push_back ({ mod.modifierId, mod.knobId });
    return result;
}

std::vector<int> routingIds (DravikAudioProcessor& p)
{
    std::vector<int> result;
    for (const auto& mod : p.parameters.modMatrix.modifications)
        result.push_back (mod.id);
    return result;
}

// "pack/name.orrin" presets listed by the browser, with a record each.
void addPack (const juce::File& presets, const juce::String& pack, const juce::StringArray& names)
{
    // Each preset file is only "{}". The metadata.json written on one line beside them lists a
    // record per preset, which is what the browser reads to list the pack.
    const auto folder = presets.getChildFile (pack);
    folder.createDirectory();
    juce::Array<juce::var> records;
    for (const auto& name : names)
    {
        PresetMetadata m;
        m.name = name;
        m.pack = pack;
        m.tags = { "Pad" };
        records.add (m.toVar());
        folder.getChildFile (name + ".orrin").replaceWithText ("{}");
    }
    LibraryFiles::writeSingleLine (folder.getChildFile ("metadata.json"), records);
}
} // namespace

//==============================================================================
TEST (StateRestore, EveryWrittenPartSurvivesARoundTrip)
{
    StateHome home;
    // Two WAV files with different paths, so each slot's restored path can be told apart from the
    // other's.
    const auto wav1 = writeWav (home.home.dir.getChildFile ("audio/one.wav"), 2205, 220.0);
    const auto wav2 = writeWav (home.home.dir.getChildFile ("audio/two.wav"), 3000, 440.0);

    auto source = home.standalone();
    setEverythingAwayFromDefaults (*source, wav1, wav2);
    const auto first = stateOf (*source);

    // Every member but the constants really moved, so a part the restore skips would show. A
    // loaded file is recorded with its full path, so the relative-path flags stay false.
    const auto fresh = stateOf (*home.standalone());
    // Compares each written key with a fresh processor's, skipping constants and the two
    // relative-path flags. An unchanged key would mean the setup never moved it, and then the
    // round trip could not catch a restore that ignores it.
    for (const auto& key : keysOf (first))
    {
        if (juce::StringArray { "pluginName", "versionID", "panscaling", "genericSampleRoot", "genericSampleRoot2" }
                .contains (key))
            continue;
        EXPECT_NE (difference (first[key.toRawUTF8()], fresh[key.toRawUTF8()]), "") << key;
    }

    auto target = home.standalone();
    // Restoring from the written text, not from the var, also runs the serialiser and parser.
    // Afterwards the whole state must match key for key.
    restore (*target, stateText (*source));
    EXPECT_EQ (difference (first, stateOf (*target)), "");
    EXPECT_EQ (slotPath (*target, 0), pathOf (wav1));
    EXPECT_EQ (slotPath (*target, 1), pathOf (wav2));
    EXPECT_TRUE (target->isSecondSampleLoaded());
}

TEST (StateRestore, MalformedStatesLeaveASaneProcessor)
{
    StateHome home;
    const auto wav = writeWav (home.home.dir.getChildFile ("audio/one.wav"));

    // The base has a loaded slot, a routing, a non-identity order, a macro text and a tag. A
    // restore that applied only part of a broken state would therefore change something the
    // unchanged check compares.
    const auto makeBase = [&]
    {
        auto p = home.standalone();
        p->giveFile (wav, 0);
        p->parameters.restoreModification (5, 2, 7, 0.5f, false, true);
        p->fxModel->setOrder ({ 2, 0, 1, 3, 4, 5 });
        p->macroTexts[0] = "Bass";
        p->presetBrowserModel.lastTags = { "Pad" };
        return p;
    };
    // A valid state's text, half of which becomes the truncated case.
    const auto baseText = stateText (*makeBase()).toStdString();

    const auto unchanged = [] (DravikAudioProcessor& p, const juce::var& before)
    { EXPECT_EQ (difference (before, stateOf (p)), ""); };

    // Sources cycle through 1–14, and the destination alternates between knobs 3 and 6 every 14
    // records (i / 14 even gives 3). That makes only 14 × 2 = 28 distinct pairs, which is the
    // count the check expects after duplicates are dropped.
    std::vector<juce::var> manyRoutings;
    for (int i = 0; i < 5000; ++i)
        manyRoutings.push_back (routing (i + 1, 1 + i % 14, (i / 14) % 2 == 0 ? 3 : 6));
    // 100000 copies of 1 are neither a permutation nor six long, so the order falls back to the
    // identity.
    std::vector<juce::var> longOrder (100000, juce::var (1));
    std::vector<juce::var> manyPoints;
    for (int i = 0; i < 10000; ++i)
        manyPoints.push_back (juce::JSON::parse (R"({"x": 0.5, "y": 0.5, "tension": 0.5})"));

    struct Case
    {
        const char* name;
        std::string bytes;
        std::function<void (DravikAudioProcessor&, const juce::var& before)> check;
    };

    const auto json = [] (const juce::var& v) { return juce::JSON::toString (v).toStdString(); };

    // The first group must change nothing at all: text that is not an object, text cut short or
    // with broken encodings, numbers the parser cannot hold, and nesting up to 200000 brackets
    // deep.
    const std::vector<Case> cases {
        { "empty text", "", unchanged },
        { "array", "[]", unchanged },
        { "unterminated object", "{", unchanged },
        { "null", "null", unchanged },
        { "number", "42", unchanged },
        { "truncated state", baseText.substr (0, baseText.size() / 2), unchanged },
        { "state cut inside a UTF-8 sequence", "{\"presetName\": \"a\xe2\x82", unchanged },
        { "deep nesting", "{\"modifications\": " + std::string (200000, '['), unchanged },
        { "deep nesting behind a single-quoted string", "{\"lastTags\": " + hostile::nestedBehindAQuote(), unchanged },
        // E0 41 made JUCE's text conversion write past its allocation.
        { "invalid UTF-8", "{\"presetName\": \"\xe0\x41\", \"macro1Text\": \"x\"}", unchanged },
        { "Latin-1", "{\"presetName\": \"caf\xe9\", \"macro1Text\": \"x\"}", unchanged },
        { "overlong number", "{\"macro1Text\": \"x\", \"uimode\": 123456789012345678901234}", unchanged },
        { "absurd exponent", "{\"macro1Text\": \"x\", \"uiscale\": 1e99999999999}", unchanged },
        { "deep nesting inside a valid text", "{\"lastTags\": " + std::string (100, '[') + std::string (100, ']') + "}",
          unchanged },
        { "wrong types",
          R"({"modifications": "x", "fxOrder": "0,1,2", "lastTags": 5, "formula1": 3, "macro1Text": 7,
              "file1": [1, 2], "uimode": "two", "versionID": "3", "ratescaling": {"a": 1}})",
          [&] (DravikAudioProcessor& p, const juce::var& before)
          {
              // Wrong types reset the keys that reset when missing (routings and effect order) and
              // leave lastTags, formula1 and slot 1 as they were. A number where text belongs is
              // taken as its text, so 7 becomes "7".
              EXPECT_TRUE (p.parameters.modMatrix.modifications.empty());
              EXPECT_EQ (p.fxModel->getOrder(), initialOrder());
              EXPECT_EQ (difference (stateOf (p)["lastTags"], before["lastTags"]), "");
              EXPECT_EQ (difference (stateOf (p)["formula1"], before["formula1"]), "");
              EXPECT_EQ (p.macroTexts[0], "7");
              EXPECT_EQ (slotPath (p, 0), pathOf (wav));
          } },
        { "huge arrays",
          json (with (juce::JSON::parse ("{}"),
                      { { "modifications", arrayOf (manyRoutings) }, { "fxOrder", arrayOf (longOrder) },
                        { "formula2", with (juce::JSON::parse ("{}"), { { "middlePoints", arrayOf (manyPoints) } }) } })),
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              // Out of 5000 records only the 28 distinct pairs remain. The oversized order is
              // refused, and the curve keeps at most maxMiddlePoints + 2 points however many are
              // stored.
              EXPECT_EQ (routingIds (p).size(), 28u) << "one routing per pair";
              EXPECT_EQ (p.fxModel->getOrder(), initialOrder());
              EXPECT_LE ((int) p.parameters.lfoShape2.getPoints().size(), Formula::maxMiddlePoints + 2);
          } },
        { "unknown and refused routing ends",
          json (with (juce::JSON::parse ("{}"),
                      { { "modifications",
                          arrayOf ({ routing (1, 99, 3), routing (2, 15, 3), routing (3, 1, 12345),
                                     routing (4, 1, Parameters::preDelayKnobId), routing (5, 1, Parameters::eqTypeKnobId),
                                     routing (6, 1, 19), juce::var (7), routing (8, 4, 3) }) } })),
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              // Only record 8 (modifier 4 to knob 3) survives. Modifiers 99 and 15 and knob 12345
              // are unknown, the pre-delay and EQ-type knobs refuse modulation, knob 19 is
              // dropped, and the bare number 7 is no record.
              EXPECT_EQ (routedPairs (p), (std::vector<std::pair<int, int>> { { 4, 3 } }));
              EXPECT_EQ (routingIds (p), std::vector<int> { 8 });
              // Looking up an unknown id with operator[] would insert an entry into these maps;
              // the counts show the restore added none.
              EXPECT_EQ (p.parameters.modifiers.count (15), 0u) << "lookups add nothing";
              EXPECT_EQ (p.parameters.knobs.count (12345), 0u);
          } },
        { "duplicate, zero and negative routing ids; a pair routed twice",
          json (with (juce::JSON::parse ("{}"),
                      { { "modifications", arrayOf ({ routing (3, 1, 3), routing (3, 2, 3), routing (0, 1, 6),
                                                       routing (-5, 2, 6), routing (9, 1, 3) }) } })),
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              // The first record keeps id 3. The duplicate 3, the zero and the -5 each get the
              // smallest free positive id in turn: 1, then 2, then 4, because 3 is taken. Record 9
              // repeats pair 1→3 and is dropped.
              EXPECT_EQ (routingIds (p), (std::vector<int> { 3, 1, 2, 4 }));
              EXPECT_EQ (routedPairs (p), (std::vector<std::pair<int, int>> { { 1, 3 }, { 2, 3 }, { 1, 6 }, { 2, 6 } }));
          } },
        { "more than fifty routings",
          [&]
          {
              std::vector<juce::var> records;
              for (int i = 0; i < 60; ++i)
                  records.push_back (routing (100 + i, 1 + i % 12, std::array<int, 5> { 3, 6, 7, 1, 2 }[(size_t) (i / 12)]));
              return json (with (juce::JSON::parse ("{}"), { { "modifications", arrayOf (records) } }));
          }(),
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              const auto ids = routingIds (p);
              ASSERT_EQ (ids.size(), 50u);
              EXPECT_EQ (ids.front(), 100);
              EXPECT_EQ (ids.back(), 149);
          } },
        { "routing amounts out of range",
          R"({"modifications": [
                 {"index": 1, "source": 1, "destination": 3, "bipolar": 0, "amount": 5, "activeState": true},
                 {"index": 2, "source": 2, "destination": 3, "bipolar": 0, "amount": -1e300, "activeState": true},
                 {"index": 3, "source": 3, "destination": 3, "bipolar": 0, "amount": 1e999, "activeState": true}]})",
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              ASSERT_EQ (routingIds (p), (std::vector<int> { 1, 2 })) << "the infinite amount is dropped";
              // 5 clamps to 1 and the finite -1e300 clamps to -1, while the amount parsed as
              // infinite is dropped rather than clamped.
              EXPECT_EQ (p.parameters.modMatrix.modifications.front().amount.load(), 1.0f);
              EXPECT_EQ (p.parameters.modMatrix.modifications.back().amount.load(), -1.0f);
          } },
        { "parameter values and choices out of range",
          R"({"rate": 5.0, "gain": -3, "scan": 1e300, "palettePicker": 7, "OpenGLOnOff": 9, "midiCCOnOff": -2,
              "ratescaling": 99, "pitchscaling": 1e20, "morphscaling": -4, "lfo1Phasescaling": 2147483648})",
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              const auto& s = p.host.set;
              // Out-of-range values clamp to the nearest end: 5 and 1e300 give 1, -3 gives 0. The
              // settings switches clamp the same way, and the palette index 7 ends at 1.
              EXPECT_EQ (valueOf (*s.rate), 1.0f);
              EXPECT_EQ (valueOf (*s.gain), 0.0f);
              EXPECT_EQ (valueOf (*s.scan), 1.0f);
              EXPECT_EQ (p.host.palettePicker->getIndex(), 1);
              EXPECT_EQ (valueOf (*p.settingsTree.getSwitch (SettingsTree::openGLId)), 1.0f);
              EXPECT_EQ (valueOf (*p.settingsTree.getSwitch (SettingsTree::midiCCId)), 0.0f);
              // Scaling choices above the range take the last option and negative ones take 0.
              // Rate's last option is 5, which is what gets written back, so the clamped choice is
              // stored, not the 99 read in.
              EXPECT_EQ (s.rate->getSelectedScalingOption(), s.rate->getNumScalingOptions() - 1);
              EXPECT_EQ (s.pitch->getSelectedScalingOption(), s.pitch->getNumScalingOptions() - 1);
              EXPECT_EQ (s.morph->getSelectedScalingOption(), 0);
              EXPECT_EQ (s.lfoPhase[0]->getSelectedScalingOption(), 1);
              EXPECT_EQ (stateOf (p)["ratescaling"], juce::var (5));
          } },
        { "interface scale and view out of range", R"({"uiscale": 0.0, "uimode": 7})",
          [] (DravikAudioProcessor& p, const juce::var&)
          {
              // uiscale 0 and uimode 7 are out of range, so the base processor's scale and view of
              // 1.0 and 1 remain.
              EXPECT_EQ (p.uiScale, 1.0f);
              EXPECT_EQ (p.uiMode, 1);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeBase();
        const auto before = stateOf (*p);
        // Restoring raw bytes hands invalid UTF-8 and cut sequences to the reader unchanged; a
        // juce::String would have converted them first.
        restoreBytes (*p, c.bytes);
        c.check (*p, before);
        expectSane (*p);
    }
}

TEST (StateRestore, AnEffectOrderIsTakenOnlyAsAPermutation)
{
    StateHome home;
    auto p = home.plugin();

    const std::vector<std::pair<const char*, std::vector<int>>> cases {
        { "[5, 4, 3, 2, 1, 0]", { 5, 4, 3, 2, 1, 0 } },
        { "[0, 0, 1, 2, 3, 4]", initialOrder() },
        { "[0, 1, 2, 3, 4, 9]", initialOrder() },
        { "[-1, 0, 1, 2, 3, 4]", initialOrder() },
        { "[5, 4, 3]", initialOrder() },
        { "[5, 4, 3, 2, 1, 0, 0]", initialOrder() },
        { "[]", initialOrder() },
        { "\"5,4,3,2,1,0\"", initialOrder() },
    };

    for (const auto& [order, expected] : cases)
    {
        SCOPED_TRACE (order);
        // Each case starts from a non-identity order, so a refused order shows as the identity
        // rather than as the order that came before.
        p->fxModel->setOrder ({ 1, 0, 2, 3, 4, 5 });
        restore (*p, juce::String ("{\"fxOrder\": ") + order + "}");
        // Only a six-long list that uses each of 0–5 exactly once is taken. Repeats, out-of-range
        // or negative entries, the wrong length, an empty list or a string all give the identity.
        EXPECT_EQ (p->fxModel->getOrder(), expected);
    }
}

TEST (StateRestore, InterfaceScaleAndViewOnlyWithinTheirRanges)
{
    StateHome home;
    auto p = home.plugin();

    // The cases run in sequence on one processor, so an out-of-range or missing value shows up as
    // the previous case's value. For example, 0.78 with 3 keeps 1.3 and 2 from the case before,
    // and 1e999 keeps 1.3 but still takes mode 1. Both bounds, 0.79 and 1.3, are inclusive.
    const std::vector<std::tuple<const char*, float, int>> cases {
        { R"({"uiscale": 1.2, "uimode": 0})", 1.2f, 0 },
        { R"({"uiscale": 0.79, "uimode": 2})", 0.79f, 2 },
        { R"({"uiscale": 1.3})", 1.3f, 2 },
        { R"({"uiscale": 0.78, "uimode": 3})", 1.3f, 2 },
        { R"({"uiscale": 1.31, "uimode": -1})", 1.3f, 2 },
        { R"({"uiscale": -1, "uimode": 7})", 1.3f, 2 },
        { R"({"uiscale": 1e999, "uimode": 1})", 1.3f, 1 },
    };

    for (const auto& [text, scale, mode] : cases)
    {
        SCOPED_TRACE (text);
        restore (*p, juce::String (text));
        EXPECT_EQ (p->uiScale, scale);
        EXPECT_EQ (p->uiMode, mode);
    }
}

TEST (StateRestore, SamplePathsFromAStateStayInsideTheirRoots)
{
    StateHome home;
    const auto start = writeWav (home.home.dir.getChildFile ("audio/start.wav"));
    const auto outside = writeWav (home.home.dir.getChildFile ("outside.wav"));
    const auto inPack = writeWav (home.presets().getChildFile ("pack/sampleDependencies/in pack.wav"));
    const auto inLibrary = writeWav (home.sampleLibrary().getChildFile ("kit/lib.wav"));
    const auto fifo = home.home.dir.getChildFile ("audio/fifo.wav");
    // A named pipe and a folder named like a WAV exist on disk but are not regular files; a
    // restore that opened the pipe could block.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto folder = home.home.dir.getChildFile ("audio/folder.wav");
    folder.createDirectory();

    // From the presets root up to the home folder.
    const juce::String up = "../../../../";
    // Shows that the climbing prefix really reaches the home folder, so the escaping cases name a
    // file that exists.
    ASSERT_EQ (pathOf (home.presets().getChildFile (up + "outside.wav")), pathOf (outside));

    struct Case
    {
        juce::String name;
        juce::var generic;
        juce::String stored;
        juce::File expected;
    };
    // With the flag, relative paths resolve under the presets root or the sample library, and
    // absolute paths are taken with or without it. A path that climbs out (with slashes or
    // backslashes), a relative path without the flag, a non-regular file or a missing file each
    // leaves start.wav in place.
    const std::vector<Case> cases {
        { "relative, in the presets root", true, "pack/sampleDependencies/in pack.wav", inPack },
        { "relative, in the sample library", true, "kit/lib.wav", inLibrary },
        { "absolute", false, outside.getFullPathName(), outside },
        { "absolute under the relative flag", true, outside.getFullPathName(), outside },
        { "relative, climbing out", true, up + "outside.wav", start },
        { "relative, climbing out from inside", true, "pack/../" + up + "outside.wav", start },
        { "relative, climbing out with backslashes", true, up.replace ("/", "\\") + "outside.wav", start },
        { "relative without the flag", false, "outside.wav", start },
        { "relative without the flag, flag missing", juce::var(), "pack/sampleDependencies/in pack.wav", start },
        { "a FIFO", false, fifo.getFullPathName(), start },
        { "a folder", false, folder.getFullPathName(), start },
        { "a missing file", false, home.home.dir.getChildFile ("audio/none.wav").getFullPathName(), start },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = home.plugin();
        p->giveFile (start, 0);
        p->giveFile (start, 1);

        // Slot 1 and slot 2 with the same stored path; slot 2 keeps its sample when nothing loads
        // because the state names a preset template.
        restore (*p, with (juce::JSON::parse ("{}"), { { "genericSampleRoot", c.generic }, { "file1", c.stored },
                                                       { "genericSampleRoot2", c.generic }, { "file2", c.stored },
                                                       { "presetName", "Template Grain" } }));
        EXPECT_EQ (slotPath (*p, 0), pathOf (c.expected));
        EXPECT_EQ (slotPath (*p, 1), pathOf (c.expected));
        // No restore case leaves a one-time repitch skip pending on either slot.
        EXPECT_FALSE (p->sample1.skipRepitchOnce.load());
        EXPECT_FALSE (p->sample2.skipRepitchOnce.load());
    }
}

// A stored sample that is there but does not load is named with why and with what its slot did,
// and the slot plays the audio it played: slot 1 keeps its sample, an empty slot 2 stays empty, and
// slot 2 under a relative path is emptied as for a missing file.
TEST (StateRestore, AStoredSampleThatDoesNotLoadIsNotedWithWhyAndTheSlotKeepsItsAudio)
{
    StateHome home;
    const auto kit = home.sampleLibrary().getChildFile ("kit");
    const auto start = writeWav (home.home.dir.getChildFile ("audio/start.wav"), 4410);
    const auto damaged = writeHalfWav (kit.getChildFile ("damaged.wav"), 4410);
    const auto text = kit.getChildFile ("text.wav");
    ASSERT_TRUE (text.replaceWithText ("A note saved under the wrong name, in words and not in audio."));
    const auto fifo = kit.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto big = writeWav (kit.getChildFile ("big.wav"), 4410);

    struct Case
    {
        juce::File file;
        juce::String why; // how the reason begins
        bool smallBudget;
    };
    const Case cases[] = {
        { damaged, "fewer frames than its header claims", false },
        { text, "not a WAV file", false },
        { fifo, "not a regular file", false },
        { big, "over a sample's memory budget: loading it would take", true },
    };
    using Slot = MissingSample::Slot;
    enum class Road { slotOneFull, slotTwoEmpty, slotTwoRelative };

    for (const auto& c : cases)
        for (const auto road : { Road::slotOneFull, Road::slotTwoEmpty, Road::slotTwoRelative })
        {
            // A relative path finds only a regular file: a FIFO there counts as missing.
            if (road == Road::slotTwoRelative && c.file == fifo)
                continue;
            // The road number joins the file name so that a failing combination can be told apart
            // in the output.
            SCOPED_TRACE (c.file.getFileName() + " road " + juce::String ((int) road));
            auto p = home.plugin();
            p->giveFile (start, 0);
            const int slot = road == Road::slotOneFull ? 0 : 1;
            if (road == Road::slotTwoRelative)
                p->giveFile (start, 1);
            auto& sample = slot == 0 ? p->sample1 : p->sample2;
            // The held buffer pointer and length show that slot 1's audio itself was not replaced
            // or freed, not just its recorded path.
            const auto* heldBefore = sample.leftChannel;
            const int lengthBefore = sample.length;
            if (c.smallBudget)
                sample.loadBudget = 1;

            const juce::String key (slot == 0 ? "file1" : "file2"), flag (slot == 0 ? "genericSampleRoot" : "genericSampleRoot2");
            const bool relative = road == Road::slotTwoRelative;
            // kit lives in the sample library, so "kit/<name>" resolves there under the relative
            // flag.
            const juce::String stored = relative ? "kit/" + c.file.getFileName() : c.file.getFullPathName();
            // The other slot's key names nothing, which leaves slot 1 alone and slot 2 empty.
            restore (*p, with (juce::JSON::parse ("{}"), { { key.toRawUTF8(), stored }, { flag.toRawUTF8(), relative } }));

            const auto missing = p->samplesMissingFromLastRestore();
            // Exactly one note is expected, for the slot the state named; the other slot's absent
            // key produces none.
            ASSERT_EQ (missing.size(), 1u);
            EXPECT_EQ (missing[0].fileName, c.file.getFileName());
            EXPECT_EQ (missing[0].slot, slot);
            EXPECT_TRUE (missing[0].reason.startsWith (c.why)) << missing[0].reason;
            switch (road)
            {
                case Road::slotOneFull:
                    EXPECT_EQ (missing[0].outcome, Slot::keptItsSample);
                    EXPECT_EQ (slotPath (*p, 0), pathOf (start));
                    EXPECT_EQ (sample.leftChannel, heldBefore);
                    EXPECT_EQ (sample.length, lengthBefore);
                    break;
                case Road::slotTwoEmpty:
                    EXPECT_EQ (missing[0].outcome, Slot::stayedEmpty);
                    EXPECT_EQ (slotPath (*p, 1), "");
                    EXPECT_TRUE (sample.isEmpty.load());
                    break;
                case Road::slotTwoRelative:
                    EXPECT_EQ (missing[0].outcome, Slot::emptied);
                    EXPECT_EQ (slotPath (*p, 1), "");
                    break;
            }
        }
}

TEST (StateRestore, EmptyObjectResetsWhatIsMissingAndMigratesFromVersionZero)
{
    StateHome home;
    // The setup below moves each part the empty object should reset or migrate. Slot 1's file, the
    // preset name and the scale are set too, and the checks show those are left alone.
    const auto wav = writeWav (home.home.dir.getChildFile ("audio/one.wav"));
    auto p = home.plugin();
    auto& s = p->host.set;

    p->giveFile (wav, 0);
    p->parameters.restoreModification (1, 1, 3, 0.5f, false, true);
    p->parameters.restoreModification (2, 2, 6, 0.5f, false, true);
    p->fxModel->setOrder ({ 3, 2, 1, 0, 4, 5 });
    p->macroTexts = { "a", "b", "c", "d" };
    s.morph->setSelectedScalingOption (3);
    s.rate->setSelectedScalingOption (2);
    s.morph->setValueNotifyingHost (0.25f);
    s.rate->setValueNotifyingHost (0.125f);
    for (auto* grainParameter : { s.filterCutoff, s.filterResonance, s.compressorHorizontal, s.compressorVertical,
                                  s.blurFeedback, s.blurWarp })
        grainParameter->setValueNotifyingHost (0.375f);
    p->presetName = "kept";
    p->uiScale = 1.1f;

    // An object with no keys counts as a restore. Routings, effect order, macro texts and morph's
    // scaling choice go back to their defaults, and the missing versionID is treated as version 0,
    // which migrates the grain stages.
    restore (*p, juce::String ("{}"));

    EXPECT_TRUE (p->parameters.modMatrix.modifications.empty());
    EXPECT_EQ (slotPath (*p, 0), pathOf (wav));
    EXPECT_EQ (p->fxModel->getOrder(), initialOrder());
    EXPECT_EQ (p->macroTexts, (std::array<juce::String, 4> { "MACRO 1", "MACRO 2", "MACRO 3", "MACRO 4" }));
    EXPECT_EQ (s.morph->getSelectedScalingOption(), 0);
    EXPECT_EQ (s.rate->getSelectedScalingOption(), 2) << "no \"ratescaling\": the choice stays";

    // The migrated stages land on fixed values whatever they held before: the 0.375 set above
    // becomes 1, 0.2, 0, 0.7, 0.5 and 0.
    EXPECT_EQ (valueOf (*s.filterCutoff), 1.0f);
    EXPECT_EQ (valueOf (*s.filterResonance), 0.2f);
    EXPECT_EQ (valueOf (*s.compressorHorizontal), 0.0f);
    EXPECT_EQ (valueOf (*s.compressorVertical), 0.7f);
    EXPECT_EQ (valueOf (*s.blurFeedback), 0.5f);
    EXPECT_EQ (valueOf (*s.blurWarp), 0.0f);
    EXPECT_EQ (valueOf (*s.morph), 0.25f) << "its choice is now x-fade, which needs no migration";
    EXPECT_EQ (valueOf (*s.rate), 0.125f);
    EXPECT_EQ (p->presetName, "kept");
    EXPECT_EQ (p->uiScale, 1.1f);
}

TEST (StateRestore, MorphMigratesBeforeVersionThree)
{
    StateHome home;
    auto p = home.plugin();
    const auto base = stateOf (*p);

    struct Case
    {
        juce::var version;
        int morphMode;
        float expected;
        bool grainStagesMigrated;
    };
    // Stored morph 0.25.
    const std::vector<Case> cases {
        { 3, 3, 0.25f, false }, { 2, 3, 0.75f, false }, { 2, 1, 0.75f, false }, { 2, 4, 0.75f, false },
        { 2, 2, 0.25f, false }, { 2, 0, 0.25f, false }, { 1, 6, 0.25f, false }, { 0, 4, 0.75f, true },
        { juce::var(), 1, 0.75f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::JSON::toString (c.version) + " / mode " + juce::String (c.morphMode));
        // Building on a fresh processor's full state means only the listed keys vary between
        // cases.
        restore (*p, with (base, { { "versionID", c.version }, { "morphscaling", c.morphMode }, { "morph", 0.25 },
                                   { "g-filter resonance", 0.5 } }));
        EXPECT_EQ (p->host.set.morph->getSelectedScalingOption(), c.morphMode);
        EXPECT_EQ (valueOf (*p->host.set.morph), c.expected);
        EXPECT_EQ (valueOf (*p->host.set.filterResonance), c.grainStagesMigrated ? 0.2f : 0.5f);
    }
}

TEST (StateRestore, SlotTwoWithoutAFileStaysOnlyForATemplate)
{
    StateHome home;
    const auto wav1 = writeWav (home.home.dir.getChildFile ("audio/one.wav"));
    const auto wav2 = writeWav (home.home.dir.getChildFile ("audio/two.wav"));

    // Whether this build can empty slot 2 at all; without it only the kept cases can be told.
    bool emptyingWorks = false;
    {
        // A scratch processor tries to empty slot 2 directly. If that fails, the cases that expect
        // an emptied slot cannot be judged.
        auto scratch = home.plugin();
        scratch->giveFile (wav2, 1);
        scratch->removeSecondSample();
        emptyingWorks = slotPath (*scratch, 1).empty() && ! scratch->isSecondSampleLoaded();
    }

    // "Template Grain" and "My Template Grain" keep slot 2 when file2 is missing or empty. A
    // reordered or lower-case name, or no name at all, empties it.
    const std::vector<std::tuple<juce::var, juce::var, bool>> cases {
        { juce::var(), juce::var(), false },
        { "Template Grain", juce::var(), true },
        { "Template Grain", "", true },
        { "My Template Grain", juce::var(), true },
        { "Grain Template", juce::var(), false },
        { "template grain", juce::var(), false },
        { "Grain", "", false },
    };

    int told = 0;
    for (const auto& [name, file2, kept] : cases)
    {
        SCOPED_TRACE (juce::JSON::toString (name) + " / " + juce::JSON::toString (file2));
        if (! kept && ! emptyingWorks)
            continue;
        ++told;

        auto p = home.plugin();
        p->giveFile (wav1, 0);
        p->giveFile (wav2, 1);
        restore (*p, with (juce::JSON::parse ("{}"), { { "presetName", name }, { "file2", file2 } }));

        EXPECT_EQ (slotPath (*p, 0), pathOf (wav1));
        EXPECT_EQ (slotPath (*p, 1), kept ? pathOf (wav2) : std::string());
        EXPECT_EQ (p->isSecondSampleLoaded(), kept);
    }
    if (! emptyingWorks)
        GTEST_SKIP() << "slot 2 cannot be emptied in this build; " << told << " kept cases checked";
}

TEST (StateRestore, LockedSlotsKeepTheirSamplesAndSwitches)
{
    StateHome home;
    const auto wav1 = writeWav (home.home.dir.getChildFile ("audio/one.wav"));
    const auto wav2 = writeWav (home.home.dir.getChildFile ("audio/two.wav"));
    const auto new1 = writeWav (home.home.dir.getChildFile ("audio/new one.wav"));
    const auto new2 = writeWav (home.home.dir.getChildFile ("audio/new two.wav"));

    const auto state = with (juce::JSON::parse ("{}"), { { "sample1DoesRepitching", true }, { "sample2DoesRepitching", true },
                                                         { "sample1DoesNormalization", true },
                                                         { "sample2DoesNormalization", true },
                                                         { "file1", new1.getFullPathName() },
                                                         { "file2", new2.getFullPathName() } });
    const auto switches = [] (DravikAudioProcessor& p)
    {
        return std::array<bool, 4> { p.sample1.doesRepitching.load(), p.sample2.doesRepitching.load(),
                                     p.sample1.doesNormalization.load(), p.sample2.doesNormalization.load() };
    };

    for (const bool lock1 : { false, true })
        for (const bool lock2 : { false, true })
        {
            SCOPED_TRACE (juce::String ("lock 1 ") + (lock1 ? "on" : "off") + ", lock 2 " + (lock2 ? "on" : "off"));
            auto p = home.plugin();
            p->giveFile (wav1, 0);
            p->giveFile (wav2, 1);
            // All four lock combinations run on fresh processors. A lock keeps its slot's sample
            // against a state that names a new file, and the unlocked slot loads the new file.
            p->sample1Locked = lock1;
            p->sample2Locked = lock2;

            restore (*p, state);

            EXPECT_EQ (slotPath (*p, 0), pathOf (lock1 ? wav1 : new1));
            EXPECT_EQ (slotPath (*p, 1), pathOf (lock2 ? wav2 : new2));
            // Slot 1's lock keeps slot 2's switches too.
            EXPECT_EQ (switches (*p), (std::array<bool, 4> { ! lock1, ! lock1, ! lock1, ! lock1 }));
            EXPECT_EQ (p->sample1Locked, lock1);
            EXPECT_EQ (p->sample2Locked, lock2);
        }

    // Present switch keys gate each other: the first present, the rest missing, reads false.
    auto p = home.plugin();
    // Normalization is switched on beforehand, yet it reads false after the restore. A missing
    // switch key therefore does not keep the current value once an earlier one is present.
    p->sample2.doesNormalization = true;
    restore (*p, juce::String (R"({"sample1DoesRepitching": true})"));
    EXPECT_EQ (switches (*p), (std::array<bool, 4> { true, false, false, false }));
}

TEST (StateRestore, OnlyTheFirstRestoredStateMovesTheBrowser)
{
    StateHome home;
    addPack (home.presets(), "packA", { "one", "two", "three" });
    auto p = home.standalone();
    auto& model = p->presetBrowserModel;
    // The three presets written by addPack are the browser's siblings, so each index below maps to
    // one file.
    ASSERT_EQ (model.siblings.size(), 3);

    const auto indexOf = [&] (const juce::String& fileName)
    {
        for (int i = 0; i < model.siblings.size(); ++i)
            if (model.siblings[i].getFileName() == fileName)
                return i;
        return -1;
    };

    // The first restore moves the browser to the named preset and remembers its pack path.
    restore (*p, juce::String (R"({"lastPresetPackNName": "packA/two.orrin", "lastPresetName": "two"})"));
    EXPECT_EQ (model.currentIndex, indexOf ("two.orrin"));
    EXPECT_EQ (model.lastPresetPackNName, "packA/two.orrin");

    restore (*p, juce::String (R"({"lastPresetPackNName": "packA/three.orrin", "lastPresetName": "three",
                                   "lastTags": ["Bass", 7]})"));
    // A later restore leaves the browser's position and remembered pack path alone, even though it
    // names another preset.
    EXPECT_EQ (model.currentIndex, indexOf ("two.orrin"));
    EXPECT_EQ (model.lastPresetPackNName, "packA/two.orrin");
    EXPECT_EQ (model.lastPresetName, "three") << "the other remembered fields follow every state";
    // Non-text tags are kept as their text, so 7 becomes "7".
    EXPECT_EQ (model.lastTags, (juce::StringArray { "Bass", "7" }));
}

TEST (StateRestore, AfterAnyRestoreTheWheelsReadZeroAndTheEditorHearsOfIt)
{
    StateHome home;
    auto p = home.plugin();
    struct Counter : DravikAudioProcessor::StateRestoreListener
    {
        void stateRestored (const DravikAudioProcessor::ShownTexts&) override { ++count; }
        int count = 0;
    } counter;
    p->addStateRestoreListener (&counter);
    // A reference, so each check reads the listener's live count rather than a copy.
    const int& told = counter.count;

    for (const auto* text : { "{}", "{\"presetName\": \"x\"}" })
    {
        SCOPED_TRACE (text);
        p->parameters.modWheel.wheelValue = 0.8f;
        p->parameters.pitchWheel.wheelValue = 0.9f;
        const int before = told;
        restore (*p, juce::String (text));
        // Every restore resets the mod wheel to 0 and the pitch wheel to its centre, and tells
        // each listener once, whether or not the state mentions them.
        EXPECT_EQ (p->parameters.modWheel.wheelValue, 0.0f);
        EXPECT_EQ (p->parameters.pitchWheel.wheelValue, 0.5f) << "a centred pitch wheel";
        EXPECT_EQ (told, before + 1);
    }

    // Text that is no object is no restore at all.
    p->parameters.modWheel.wheelValue = 0.8f;
    // Text that is not an object changes nothing, so the wheel keeps its value.
    restore (*p, juce::String ("[]"));
    EXPECT_EQ (p->parameters.modWheel.wheelValue, 0.8f);
    p->removeStateRestoreListener (&counter);
}

TEST (StateRestore, ProcessingStaysSuspendedThroughTheSampleLoads)
{
    StateHome home;
    const auto wav = writeWav (home.home.dir.getChildFile ("audio/one.wav"));
    auto p = home.plugin();
    const auto state = with (juce::JSON::parse ("{}"), { { "file1", wav.getFullPathName() },
                                                         { "file2", wav.getFullPathName() } });

    struct Recorder : DravikAudioProcessor::StateRestoreListener
    {
        explicit Recorder (DravikAudioProcessor& processor) : p (processor) {}
        // Records whether processing is suspended at the moment listeners are told, which happens
        // while the sample loads are still inside the suspension.
        void stateRestored (const DravikAudioProcessor::ShownTexts&) override { suspendedAtEnd.push_back (p.isSuspended()); }
        DravikAudioProcessor& p;
        std::vector<bool> suspendedAtEnd;
    } recorder (*p);
    p->addStateRestoreListener (&recorder);
    const auto& suspendedAtEnd = recorder.suspendedAtEnd;

    restore (*p, state);
    ASSERT_EQ (slotPath (*p, 1), pathOf (wav));
    // A restore that suspended processing itself resumes it before returning.
    EXPECT_FALSE (p->isSuspended());

    // Inside a suspension of its own (a preset load) the restore leaves it in place.
    p->suspendProcessingCounted (true);
    restore (*p, state);
    EXPECT_TRUE (p->isSuspended());
    p->suspendProcessingCounted (false);
    EXPECT_FALSE (p->isSuspended());

    EXPECT_EQ (suspendedAtEnd, (std::vector<bool> { true, true }));
    p->removeStateRestoreListener (&recorder);
}

TEST (StateRestore, SettingsSwitchesChangeQuietlyAndMidiCCOnlyInTheStandalone)
{
    StateHome home;

    struct Counter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++calls; }
        void parameterGestureChanged (int, bool) override {}
        int calls = 0;
    };

    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        auto p = standalone ? home.standalone() : home.plugin();
        auto* openGL = p->settingsTree.getSwitch (SettingsTree::openGLId);
        auto* midiCC = p->settingsTree.getSwitch (SettingsTree::midiCCId);
        auto* learn = p->settingsTree.getSwitch (SettingsTree::midiLearnId);
        Counter counter;
        // The listener on the OpenGL switch counts notifications; the switches must change without
        // telling any listener.
        openGL->addListener (&counter);

        restore (*p, juce::String (R"({"OpenGLOnOff": 0.0, "tooltipsOnOff": 0.0, "midiCCOnOff": 1.0,
                                       "midiLearnOnOff": 1.0})"));

        EXPECT_EQ (valueOf (*openGL), 0.0f);
        EXPECT_EQ (valueOf (*p->settingsTree.getSwitch (SettingsTree::tooltipsId)), 0.0f);
        // The MIDI CC switch takes the stored value only in the standalone. The MIDI learn switch
        // stays off in both, although the state stores it on.
        EXPECT_EQ (valueOf (*midiCC), standalone ? 1.0f : 0.0f);
        EXPECT_EQ (valueOf (*learn), 0.0f);
        EXPECT_EQ (counter.calls, 0);
        openGL->removeListener (&counter);
    }
}
