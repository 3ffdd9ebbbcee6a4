/*
 * Tests the JSON state that a DravikAudioProcessor writes, using the statetest helpers StateHome,
 * stateOf, stateText, keysOf and difference. The first test checks the key order for both the
 * plug-in and the standalone wrapper. The expected order is built from two fixed key lists placed
 * around the processor's own parameter names. The other tests check a fresh processor's defaults
 * and text form, and then how modulation routings, a loaded sample path and an edited curve are
 * written.
 */
#include "processor/StateTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace statetest;

namespace
{
// The 22 keys that come before the parameter section, in the order they are written.
const juce::StringArray headKeys {
    "modifications", "sample1DoesRepitching", "sample2DoesRepitching", "sample1DoesNormalization",
    "sample2DoesNormalization", "genericSampleRoot", "file1", "genericSampleRoot2", "file2",
    "ratescaling", "pitchscaling", "size ratioscaling", "scanscaling", "panscaling", "scatterscaling",
    "lfo1Phasescaling", "lfo1 ratescaling", "lfo2Phasescaling", "lfo2 ratescaling", "lfo3Phasescaling",
    "lfo3 speedscaling", "morphscaling"
};

// The instrument's own parameters; the effects' parameters follow them.
const juce::StringArray instrumentParameterKeys {
    "modamount 1", "modamount 2", "modamount 3", "modamount 4", "modamount 5", "modamount 6", "modamount 7",
    "modamount 8", "modamount 9", "modamount 10", "position 1", "position 2", "morph", "lfo1 modulus",
    "lfo2 modulus", "lfo3 modulus", "g-compressor on/off", "g-blur on/off", "g-filter on/off", "rate",
    "size ratio", "window shape", "scan", "pitch", "gain", "pan", "scatter", "global gain", "lfo1 rate",
    "lfo1Gain", "lfo1Phase", "lfo2 rate", "lfo2Gain", "lfo2Phase", "lfo3 speed", "lfo3Gain", "lfo3Phase",
    "envelope1 attack", "envelope1 decay", "envelope1 sustain", "envelope1 release", "envelope2 attack",
    "envelope2 decay", "envelope2 sustain", "envelope2 release", "envelope3 attack", "envelope3 decay",
    "envelope3 sustain", "envelope3 release", "macro 1", "macro 2", "macro 3", "macro 4", "rand1 amount",
    "rand1 smoothing", "rand2 amount", "rand2 smoothing", "cached random amount", "cached random smoothing",
    "note number amount", "note velocity amount", "mod knob amount", "pitch knob amount", "pitch slide amount",
    "envF Amount", "envF Smoothing", "envelope 1 attack tension", "envelope 1 decay tension",
    "envelope 1 release tension", "envelope 2 attack tension", "envelope 2 decay tension",
    "envelope 2 release tension", "envelope 3 attack tension", "envelope 3 decay tension",
    "envelope 3 release tension", "palette picker", "voice behavior", "g-compressor vertical",
    "g-compressor horizontal", "g-compressor type", "g-filter cutoff", "g-filter resonance", "g-filter type",
    "blur feedback", "blur warp", "g-blur type", "sample 1 repitch", "sample 2 repitch", "Grain Tied To Amp Env"
};

// The 28 keys that come after the parameter section. Only midiCCOnOff (standalone only) and
// palettePicker follow them.
const juce::StringArray tailKeys {
    "formula1", "formula2", "formula3", "rand1Formula", "rand2Formula", "cRandFormula", "envFFormula",
    "velocityFormula", "noteFormula", "modFormula", "pitchFormula", "presetName", "lastPresetName",
    "lastPresetPackNName", "lastPresetName2", "lastPresetDesc", "lastTags", "pluginName", "versionID",
    "uiscale", "uimode", "fxOrder", "macro1Text", "macro2Text", "macro3Text", "macro4Text", "OpenGLOnOff",
    "tooltipsOnOff"
};

// Builds the full key order: the head keys, then each parameter's uncut name (the length limit is
// the int maximum) in getParameters order, then the tail keys, then midiCCOnOff for standalone
// only, and palettePicker last. With 143 parameters, the plug-in gives 22 + 143 + 28 + 1 = 194
// keys and the standalone gives 195.
juce::StringArray expectedKeys (DravikAudioProcessor& p, bool standalone)
{
    juce::StringArray keys (headKeys);
    for (auto* parameter : p.getParameters())
        keys.add (parameter->getName (std::numeric_limits<int>::max()));
    keys.addArray (tailKeys);
    if (standalone)
        keys.add ("midiCCOnOff");
    keys.add ("palettePicker");
    return keys;
}
} // namespace

TEST (StateFormat, MembersInOrderForEachWrapper)
{
    StateHome home;
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        auto p = standalone ? home.standalone() : home.plugin();
        const auto keys = keysOf (stateOf (*p));

        EXPECT_EQ (keys.size(), standalone ? 195 : 194);
        EXPECT_EQ (keys, expectedKeys (*p, standalone));
        // midiLearnOnOff is a switch, but neither wrapper writes it.
        EXPECT_FALSE (keys.contains ("midiLearnOnOff"));

        // The parameter section: the instrument's own, then the effects', then the two switches.
        ASSERT_EQ (p->getParameters().size(), 143);
        for (int i = 0; i < instrumentParameterKeys.size(); ++i)
            EXPECT_EQ (keys[headKeys.size() + i], instrumentParameterKeys[i]);
        // The last two of the 143 parameters sit at offsets 141 and 142 after the head keys, which
        // is keys 163 and 164 overall.
        EXPECT_EQ (keys[headKeys.size() + 141], "Safety Limiter");
        EXPECT_EQ (keys[headKeys.size() + 142], "FX");
    }
}

TEST (StateFormat, FreshProcessorValuesAndForms)
{
    StateHome home;
    auto p = home.plugin();
    const auto text = stateText (*p);
    const auto state = juce::JSON::parse (text);

    // Every line break is CRLF: once the CRLF pairs are removed, no bare LF is left.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (text, stateText (*p)) << "writing twice gives the same bytes";

    // Each check expects difference to return an empty string when the written value matches the
    // given one.
    EXPECT_EQ (difference (state["modifications"], juce::Array<juce::var>()), "");
    EXPECT_EQ (difference (state["file2"], ""), "");
    // The second sample slot is empty: its root flag is a boolean false and its path is an empty
    // string.
    EXPECT_EQ (difference (state["genericSampleRoot2"], false), "");
    EXPECT_EQ (difference (state["panscaling"], 0), "");
    EXPECT_EQ (difference (state["presetName"], "init"), "");
    EXPECT_EQ (difference (state["pluginName"], "Quenloft"), "");
    EXPECT_EQ (difference (state["versionID"], 3), "");
    EXPECT_EQ (difference (state["uiscale"], 1.0), "");
    EXPECT_EQ (difference (state["uimode"], 1), "");
    EXPECT_EQ (difference (state["fxOrder"], juce::Array<juce::var> { 0, 1, 2, 3, 4, 5 }), "");
    EXPECT_EQ (difference (state["lastTags"], juce::Array<juce::var> { "Misc" }), "");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ (difference (state[juce::Identifier ("macro" + juce::String (i) + "Text")], "MACRO " + juce::String (i)), "");

    // The theme twice: as the parameter's number and as an integer index.
    EXPECT_EQ (difference (state["palette picker"], 0.0), "");
    // The theme is stored twice: the parameter's 0.0 under "palette picker" and the integer index
    // 0 under "palettePicker".
    EXPECT_EQ (difference (state["palettePicker"], 0), "");
    // Setting the normalised value to 1.0 moves both entries, to 1.0 and 1.
    p->host.palettePicker->setValueNotifyingHost (1.0f);
    const auto light = stateOf (*p);
    EXPECT_EQ (difference (light["palette picker"], 1.0), "");
    EXPECT_EQ (difference (light["palettePicker"], 1), "");
}

TEST (StateFormat, RoutingRecordsCurvesAndSlotPaths)
{
    StateHome home;
    auto p = home.plugin();
    const auto wav = writeWav (home.home.dir.getChildFile ("audio/one.wav"));

    // The call returns the index it was given. The arguments map to index 9, source 1, destination
    // 3 and amount -0.25. The two flags become bipolar 1 and activeState false, as the expected
    // records below show.
    ASSERT_EQ (p->parameters.restoreModification (9, 1, 3, -0.25f, true, false), 9);
    ASSERT_EQ (p->parameters.restoreModification (4, 16, 6, 0.5f, false, true), 4);
    // Loading into slot 0 shows up as file1 holding the full path, with genericSampleRoot false.
    p->giveFile (wav, 0);
    // Adds one middle point to lfoShape2, whose curve is written under formula2.
    p->parameters.lfoShape2.addPoint (0.25, 0.75, 0.3);

    const auto state = stateOf (*p);
    const auto* routings = state["modifications"].getArray();
    ASSERT_NE (routings, nullptr);
    // Two routings were restored, so two records are written.
    ASSERT_EQ (routings->size(), 2);

    juce::StringArray recordKeys { "index", "source", "destination", "bipolar", "amount", "activeState" };
    EXPECT_EQ (keysOf (routings->getReference (0)), recordKeys);
    // In list order, not by id; "bipolar" is an integer while "activeState" is a boolean.
    EXPECT_EQ (difference (routings->getReference (0),
                           juce::JSON::parse (R"({"index": 9, "source": 1, "destination": 3, "bipolar": 1,
                                                  "amount": -0.25, "activeState": false})")), "");
    EXPECT_EQ (difference (routings->getReference (1),
                           juce::JSON::parse (R"({"index": 4, "source": 16, "destination": 6, "bipolar": 0,
                                                  "amount": 0.5, "activeState": true})")), "");

    EXPECT_EQ (difference (state["file1"], wav.getFullPathName()), "");
    EXPECT_EQ (difference (state["genericSampleRoot"], false), "");

    // A curve is embedded as the object it writes, not as text.
    EXPECT_EQ (difference (state["formula2"], p->parameters.lfoShape2.toJSON()), "");
    // The single addPoint call gives exactly one entry in middlePoints.
    EXPECT_EQ (difference (juce::var (state["formula2"]["middlePoints"].size()), 1), "");
}
