/*
 * Checks that HostParameters, built next to an FXModel, hands the host a fixed list of parameters
 * in a fixed order, with fixed names, IDs, defaults, texts and scaling options. The fixture points
 * ProcessorGrainCurves at its own note frequency, tempo, sample rate and sample length fields. It
 * then lets FXModelConfig set up the effects model and calls takeInRegistrationOrder once, keeping
 * the returned owners in registered. Most tests look parameters up in that list by display name;
 * others read HostParameters' role pointers, modulatable list and set directly and compare them by
 * identity or value. Tests that depend on all six effects either skip or guard their
 * effect-specific checks when fewer instances exist.
 */
#include "processor/HostParameters.h"

#include "fx/FXModel.h"
#include "fx/FXModelConfig.h"
#include "params/GrainCurves.h"
#include "params/Parameters.h"
#include "processor/SettingsTree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using QuenloftCore::MPF;

namespace
{
// Built the way the processor builds them: the instrument's parameters, then the effect models,
// then every parameter handed over in the host's order.
struct HostParametersTest : ::testing::Test
{
    // By the time this body runs, member initialisation has built curves, host and fxModel in
    // declaration order, so host.fxOnOff already existed when fxModel took it.
    HostParametersTest()
    {
        // These are pointers, not copies, so a later assignment to noteFrequency inside a test
        // reaches the key-mapped scalings without rebuilding anything.
        curves.grainCurveContext = { &noteFrequency, &tempo, &sampleRate, &sample1Length };
        fxConfig.fxModel = &fxModel;
        // Runs after fxModel is assigned and before registration, so whatever instances it sets up
        // on fxModel are part of the list taken below.
        fxConfig.getFXModel();
        // Ownership of every parameter moves into registered here. A second call hands back
        // nothing, as HostOrderNamesAndIds checks.
        registered = host.takeInRegistrationOrder (&fxModel);
    }

    // Linear search over the owned list by display name, truncated to 100 characters. Returns null
    // both when no parameter has that name and when the match is not a RangedAudioParameter, so
    // callers must check for null before use.
    const juce::RangedAudioParameter* byName (const juce::String& name) const
    {
        for (const auto& p : registered)
            if (p->getName (100) == name)
                return dynamic_cast<const juce::RangedAudioParameter*> (p.get());
        return nullptr;
    }

    // Throws instead of returning a null reference. Google Test reports the exception as a failure
    // of the running test, and the message names the missing parameter.
    const MPF& mpf (const juce::String& name) const
    {
        const auto* p = dynamic_cast<const MPF*> (byName (name));
        if (p == nullptr)
            throw std::runtime_error (("no modulatable parameter " + name).toStdString());
        return *p;
    }

    // A parameter without an ID reads as the empty string. Two of them would collide in the
    // uniqueness test, and one would fail any comparison against a non-empty expected id.
    static juce::String idOf (const juce::AudioProcessorParameter& p)
    {
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&p))
            return withId->paramID;
        return {};
    }

    // The grain curves read these fields through pointers; noteFrequency is the one tests change
    // to move the key-mapped scalings.
    float noteFrequency = 50.0f;
    double tempo = 120.0;
    float sampleRate = 44100.0f;
    int sample1Length = 0;
    ProcessorGrainCurves curves;
    // Declared after curves, so it is built with a fully constructed curves object. Declared
    // before fxModel, which needs host.fxOnOff at construction.
    HostParameters host { curves };
    // Outlives the effects chain, which stops listening to the toggles when it goes.
    std::vector<std::unique_ptr<juce::AudioProcessorParameter>> registered;
    // Binds the effects chain to the FX toggle. RolesPointAtTheirParameters checks that
    // chainSwitch is that same object.
    FXModel fxModel { host.fxOnOff };
    FXModelConfig fxConfig;
};

// One expected host entry: the display name is compared against getName(100), and the paramID is
// compared through idOf.
struct NameAndId
{
    const char* name;
    const char* id;
};

// Host indices 1..89, in the host's order.
const std::vector<NameAndId> instrumentOrder {
    { "modamount 1", "modAmnt1" }, { "modamount 2", "modAmnt2" }, { "modamount 3", "modAmnt3" },
    { "modamount 4", "modAmnt4" }, { "modamount 5", "modAmnt5" }, { "modamount 6", "modAmnt6" },
    { "modamount 7", "modAmnt7" }, { "modamount 8", "modAmnt8" }, { "modamount 9", "modAmnt9" },
    { "modamount 10", "modAmnt10" },
    { "position 1", "position1" }, { "position 2", "position2" }, { "morph", "morph" },
    { "lfo1 modulus", "lfo1modulus" }, { "lfo2 modulus", "lfo2modulus" }, { "lfo3 modulus", "lfo3modulus" },
    { "g-compressor on/off", "compressionOnOff" }, { "g-blur on/off", "blurOnOff" }, { "g-filter on/off", "filterOnOff" },
    { "rate", "rate" }, { "size ratio", "sizeratio" }, { "window shape", "windowshape" }, { "scan", "scan" },
    { "pitch", "pitch" }, { "gain", "gain" }, { "pan", "pan" }, { "scatter", "scatter" }, { "global gain", "globalgain" },
    { "lfo1 rate", "lfo1rate" }, { "lfo1Gain", "lfo1Gain" }, { "lfo1Phase", "lfo1Phase" },
    { "lfo2 rate", "lfo2rate" }, { "lfo2Gain", "lfo2Gain" }, { "lfo2Phase", "lfo2Phase" },
    { "lfo3 speed", "lfo3speed" }, { "lfo3Gain", "lfo3Gain" }, { "lfo3Phase", "lfo3Phase" },
    { "envelope1 attack", "envelope1attack" }, { "envelope1 decay", "envelope1decay" },
    { "envelope1 sustain", "envelope1sustain" }, { "envelope1 release", "envelope1release" },
    { "envelope2 attack", "envelope2attack" }, { "envelope2 decay", "envelope2decay" },
    { "envelope2 sustain", "envelope2sustain" }, { "envelope2 release", "envelope2release" },
    { "envelope3 attack", "envelope3attack" }, { "envelope3 decay", "envelope3decay" },
    { "envelope3 sustain", "envelope3sustain" }, { "envelope3 release", "envelope3release" },
    { "macro 1", "macro1" }, { "macro 2", "macro2" }, { "macro 3", "macro3" }, { "macro 4", "macro4" },
    { "rand1 amount", "rand1amount" }, { "rand1 smoothing", "rand1smoothing" }, { "rand2 amount", "rand2amount" },
    { "rand2 smoothing", "rand2smoothing" }, { "cached random amount", "cachedrandomamount" },
    { "cached random smoothing", "cachedrandomsmoothing" },
    { "note number amount", "notenumberamount" }, { "note velocity amount", "notevelocityamount" },
    { "mod knob amount", "modknobamount" }, { "pitch knob amount", "pitchknobamount" },
    { "pitch slide amount", "pitchslideamount" }, { "envF Amount", "envFAmount" }, { "envF Smoothing", "envFSmoothing" },
    { "envelope 1 attack tension", "envelope1attacktension" }, { "envelope 1 decay tension", "envelope1decaytension" },
    { "envelope 1 release tension", "envelope1releasetension" }, { "envelope 2 attack tension", "envelope2attacktension" },
    { "envelope 2 decay tension", "envelope2decaytension" }, { "envelope 2 release tension", "envelope2releasetension" },
    { "envelope 3 attack tension", "envelope3attacktension" }, { "envelope 3 decay tension", "envelope3decaytension" },
    { "envelope 3 release tension", "envelope3releasetension" },
    { "palette picker", "palettePicker" }, { "voice behavior", "voiceBehavior" },
    { "g-compressor vertical", "g-compressorvertical" }, { "g-compressor horizontal", "g-compressorhorizontal" },
    { "g-compressor type", "compressiongType" }, { "g-filter cutoff", "g-filtercutoff" },
    { "g-filter resonance", "g-filterresonance" }, { "g-filter type", "filterType" },
    { "blur feedback", "blurfeedback" }, { "blur warp", "blurwarp" }, { "g-blur type", "blurType" },
    { "sample 1 repitch", "sample1repitch" }, { "sample 2 repitch", "sample2repitch" },
    { "Grain Tied To Amp Env", "grainTiedToAmpEnv" },
};

// Each effect's block: its parameters, then its toggle.
const std::map<juce::String, std::vector<NameAndId>> effectBlocks {
    { "eq",
      { { "eq mix", "eqmix" }, { "eq high", "eqhigh" }, { "eq mid", "eqmid" }, { "eq low", "eqlow" },
        { "eq tone cut", "eqtonecut" }, { "eq type", "eqtype" }, { "eq filter type", "eqfiltertype" },
        { "eq cutoff", "eqcutoff" }, { "eq resonance", "eqresonance" }, { "eq tilt", "eqtilt" },
        { "eq toggle state", "eqtoggleState" } } },
    { "compressor",
      { { "compressor mix", "compressormix" }, { "compressor threshold", "compressorthreshold" },
        { "compressor attack", "compressorattack" }, { "compressor release", "compressorrelease" },
        { "compressor sc tone", "compressorsctone" }, { "compressor type", "compressortype" },
        { "OTT high", "OTThigh" }, { "OTT mid", "OTTmid" }, { "OTT low", "OTTlow" }, { "OTT time", "OTTtime" },
        { "compressor toggle state", "compressortoggleState" } } },
    { "distortion",
      { { "distortion mix", "distortionmix" }, { "distortion tone", "distortiontone" },
        { "distortion drive", "distortiondrive" }, { "distortion gain", "distortiongain" },
        { "distortion type", "distortiontype" }, { "distortion resonance", "distortionresonance" },
        { "distortion toggle state", "distortiontoggleState" } } },
    { "delay",
      { { "delay mix", "delaymix" }, { "delay rate free", "delayratefree" }, { "delay rate sync", "delayratesync" },
        { "delay feedback", "delayfeedback" }, { "delay tone", "delaytone" }, { "delay sync on/off", "delaysyncon/off" },
        { "delay type", "delaytype" }, { "delay mode", "delaymode" }, { "delay toggle state", "delaytoggleState" } } },
    { "chorus",
      { { "chorus mix", "chorusmix" }, { "chorus frequency", "chorusfrequency" }, { "chorus depth", "chorusdepth" },
        { "chorus feedback", "chorusfeedback" }, { "chorus type", "chorustype" }, { "chorus spread", "chorusspread" },
        { "chorus toggle state", "chorustoggleState" } } },
    { "reverb",
      { { "reverb pre-delay", "reverbpre-delay" }, { "reverb size", "reverbsize" }, { "reverb time", "reverbtime" },
        { "reverb tone", "reverbtone" }, { "reverb mix", "reverbmix" }, { "reverb type", "reverbtype" },
        { "reverb toggle state", "reverbtoggleState" } } },
};

// The order effect instances must appear in. A model may hold fewer instances, but those it holds
// must match a prefix of this list.
const std::vector<juce::String> instanceOrder { "eq", "compressor", "distortion", "delay", "chorus", "reverb" };

// The expected host list for the effect instances that exist.
std::vector<NameAndId> expectedOrder (const FXModel& model)
{
    // The instrument's 89 entries come first whatever effects exist. Each instance then appends
    // its whole block, looked up by instance name, and the two global switches close the list.
    // With all six effects that is 89 + 11 + 11 + 7 + 9 + 7 + 7 + 2 = 143.
    auto expected = instrumentOrder;
    for (const auto& instance : model.instances)
    {
        // An instance whose name is not a key of effectBlocks makes at() throw std::out_of_range,
        // which fails the test.
        const auto& block = effectBlocks.at (instance->name);
        expected.insert (expected.end(), block.begin(), block.end());
    }
    expected.push_back ({ "Safety Limiter", "limiterOnOff" });
    expected.push_back ({ "FX", "fxOnOff" });
    return expected;
}
} // namespace

TEST_F (HostParametersTest, HostOrderNamesAndIds)
{
    // The effects join in instance order, whatever order their definitions are in.
    ASSERT_LE (fxModel.instances.size(), instanceOrder.size());
    // Enforces the prefix rule stated at instanceOrder. A reordered effect therefore fails here by
    // name, before the per-index comparison reports a cascade of mismatches.
    for (size_t i = 0; i < fxModel.instances.size(); ++i)
        ASSERT_EQ (fxModel.instances[i]->name, instanceOrder[i]);

    const auto expected = expectedOrder (fxModel);
    ASSERT_EQ (registered.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Labels failures with 1-based host indices, matching the numbering in the instrumentOrder
        // comment: registered[0] is host index 1.
        SCOPED_TRACE ("host index " + std::to_string (i + 1));
        ASSERT_NE (registered[i], nullptr);
        EXPECT_EQ (registered[i]->getName (100), expected[i].name);
        EXPECT_EQ (idOf (*registered[i]), expected[i].id);
        // Every handed-over parameter, instrument and effect alike, must carry version hint 1.
        EXPECT_EQ (registered[i]->getVersionHint(), 1);
    }

    // Nothing is left behind: the instances and the object hold no parameter any more.
    for (const auto& instance : fxModel.instances)
        EXPECT_TRUE (instance->releaseParameters().empty());
    EXPECT_TRUE (host.takeInRegistrationOrder (&fxModel).empty());
}

TEST_F (HostParametersTest, AllHundredFortyThreeWithEveryEffect)
{
    // Skipped rather than failed when fewer effects are defined, since the fixed indices below
    // assume all six blocks are present.
    if (fxModel.instances.size() < instanceOrder.size())
        GTEST_SKIP() << "only " << fxModel.instances.size() << " of the six effects are defined";

    // 89 instrument entries, 52 effect entries and the two closing switches.
    ASSERT_EQ (registered.size(), 143u);
    EXPECT_EQ (registered[0]->getName (100), "modamount 1");
    // The ten modamount entries occupy 0..9, so position 1 sits at 10. Rate follows those ten plus
    // position 1, position 2, morph, three modulus entries and three on/off switches, which lands
    // it at 19.
    EXPECT_EQ (registered[10]->getName (100), "position 1");
    EXPECT_EQ (registered[19]->getName (100), "rate");
    EXPECT_EQ (registered[75]->getName (100), "palette picker");
    EXPECT_EQ (registered[76]->getName (100), "voice behavior");
    EXPECT_EQ (registered[88]->getName (100), "Grain Tied To Amp Env");
    // The first effect entry follows the instrument's last index, 88. Then 89 + 52 = 141 puts
    // Safety Limiter second to last and FX last.
    EXPECT_EQ (registered[89]->getName (100), "eq mix");
    EXPECT_EQ (registered[141]->getName (100), "Safety Limiter");
    EXPECT_EQ (registered[142]->getName (100), "FX");
}

TEST_F (HostParametersTest, IdsAreUniqueAndTheSettingsSwitchesAreNotAmongThem)
{
    // insert's second member is false on a repeated ID, and the streamed ID names the offender in
    // the failure message.
    std::set<juce::String> ids;
    for (const auto& p : registered)
        EXPECT_TRUE (ids.insert (idOf (*p)).second) << idOf (*p);

    // Settings switches must stay out of the host list, so none of their IDs may appear among the
    // handed-over ones.
    for (const auto& id : SettingsTree::switchIds())
        EXPECT_EQ (ids.count (id), 0u) << id;
}

TEST_F (HostParametersTest, ModulatableParametersInConstructionOrder)
{
    // One expected modulatable parameter. The option fields describe only its first scaling
    // option, which is the one selected after construction.
    struct Row
    {
        const char* name;
        int knobId, group;
        float defaultValue;
        const char* firstOption;
        float interval;
        bool bipolar;
    };
    // An interval of 1/13 gives fourteen snap positions across 0..1, as
    // SelectedOptionsReadAndScaleAsTheirOwn checks.
    constexpr float lfoStep = 1.0f / 13.0f;
    // These rows follow construction order, not host order: rate comes first here, while the
    // modamount and position entries lead the host list, and the three modulus entries follow
    // lfo1Phase. Both sample repitch rows share knob id 19.
    const std::vector<Row> rows {
        { "rate", 3, 0, 0.5f, "key-mapped free", 0.0f, false },
        { "size ratio", 4, 0, 0.25f, "linear", 0.0f, false },
        { "window shape", 5, 0, 0.5f, "default", 0.0f, false },
        { "scan", 7, 0, 0.5f, "narrow range", 0.0f, true },
        { "pitch", 6, 0, 0.5f, "/key-mapped/free", 0.0f, true },
        { "gain", 1, 0, 1.0f, "default", 0.0f, false },
        { "pan", 2, 0, 0.5f, "linear", 0.0f, true },
        { "scatter", 8, 0, 0.0f, "quadratic", 0.0f, false },
        { "position 1", 12871, 0, 0.2f, "default", 0.0f, false },
        { "position 2", 12872, 0, 0.2f, "default", 0.0f, false },
        { "macro 1", 116, 0, 0.0f, "default", 0.0f, false },
        { "macro 2", 117, 0, 0.0f, "default", 0.0f, false },
        { "macro 3", 118, 0, 0.0f, "default", 0.0f, false },
        { "macro 4", 119, 0, 0.0f, "default", 0.0f, false },
        { "lfo1 rate", 400, 4, 0.5f, "bpm", lfoStep, false },
        { "lfo1Gain", 401, 4, 1.0f, "default", 0.0f, false },
        { "lfo1Phase", 402, 4, 0.0f, "retrig", 0.0f, false },
        { "lfo1 modulus", 403, 4, 0.0f, "default", 0.25f, false },
        { "lfo2 modulus", 503, 5, 0.0f, "default", 0.25f, false },
        { "lfo3 modulus", 603, 6, 0.0f, "default", 0.25f, false },
        { "lfo2 rate", 500, 5, 0.5f, "bpm", lfoStep, false },
        { "lfo2Gain", 501, 5, 1.0f, "default", 0.0f, false },
        { "lfo2Phase", 502, 5, 0.0f, "retrig", 0.0f, false },
        { "lfo3 speed", 600, 6, 0.5f, "bpm", lfoStep, false },
        { "lfo3Gain", 601, 6, 1.0f, "default", 0.0f, false },
        { "lfo3Phase", 602, 6, 0.0f, "retrig", 0.0f, false },
        { "envelope1 attack", 100, 1, 0.5f, "default", 0.0f, false },
        { "envelope1 decay", 101, 1, 0.5f, "default", 0.0f, false },
        { "envelope1 sustain", 102, 1, 0.5f, "default", 0.0f, false },
        { "envelope1 release", 103, 1, 0.5f, "default", 0.0f, false },
        { "envelope2 attack", 104, 2, 0.5f, "default", 0.0f, false },
        { "envelope2 decay", 105, 2, 0.5f, "default", 0.0f, false },
        { "envelope2 sustain", 200, 2, 0.5f, "default", 0.0f, false },
        { "envelope2 release", 201, 2, 0.5f, "default", 0.0f, false },
        { "envelope3 attack", 202, 3, 0.5f, "default", 0.0f, false },
        { "envelope3 decay", 203, 3, 0.5f, "default", 0.0f, false },
        { "envelope3 sustain", 204, 3, 0.5f, "default", 0.0f, false },
        { "envelope3 release", 205, 3, 0.5f, "default", 0.0f, false },
        { "rand1 amount", 700, 7, 1.0f, "default", 0.0f, false },
        { "rand1 smoothing", 701, 7, 0.0f, "default", 0.0f, false },
        { "rand2 amount", 800, 8, 1.0f, "default", 0.0f, false },
        { "rand2 smoothing", 801, 8, 0.0f, "default", 0.0f, false },
        { "note number amount", 900, 9, 1.0f, "default", 0.0f, false },
        { "note velocity amount", 1000, 10, 1.0f, "default", 0.0f, false },
        { "mod knob amount", 1100, 11, 1.0f, "default", 0.0f, false },
        { "pitch knob amount", 1200, 12, 1.0f, "default", 0.0f, false },
        { "pitch slide amount", 76, 0, 0.0f, "default", 0.0f, false },
        { "cached random amount", 1400, 13, 1.0f, "default", 0.0f, false },
        { "cached random smoothing", 1401, 13, 0.0f, "default", 0.0f, false },
        { "g-compressor vertical", 9, 0, 0.5f, "default", 0.0f, false },
        { "g-compressor horizontal", 10, 0, 0.0f, "default", 0.0f, false },
        { "g-filter cutoff", 11, 0, 1.0f, "default", 0.0f, false },
        { "g-filter resonance", 12, 0, 0.5f, "default", 0.0f, false },
        { "blur feedback", 13, 0, 0.0f, "default", 0.0f, false },
        { "blur warp", 14, 0, 0.0f, "default", 0.0f, false },
        { "envF Amount", 1500, 14, 1.0f, "default", 0.0f, false },
        { "envF Smoothing", 1501, 14, 1.0f, "default", 0.0f, false },
        { "morph", 17, 0, 1.0f, "x-fade", 0.0f, false },
        { "global gain", 18, 0, 0.65f, "default", 0.0f, false },
        { "sample 1 repitch", 19, 0, 0.5f, "default", 0.0f, false },
        { "sample 2 repitch", 19, 0, 0.5f, "default", 0.0f, false },
        { "envelope 1 attack tension", 207, 1, 0.5f, "default", 0.0f, false },
        { "envelope 1 decay tension", 208, 1, 0.5f, "default", 0.0f, false },
        { "envelope 1 release tension", 209, 1, 0.5f, "default", 0.0f, false },
        { "envelope 2 attack tension", 210, 2, 0.5f, "default", 0.0f, false },
        { "envelope 2 decay tension", 211, 2, 0.5f, "default", 0.0f, false },
        { "envelope 2 release tension", 212, 2, 0.5f, "default", 0.0f, false },
        { "envelope 3 attack tension", 213, 3, 0.5f, "default", 0.0f, false },
        { "envelope 3 decay tension", 214, 3, 0.5f, "default", 0.0f, false },
        { "envelope 3 release tension", 215, 3, 0.5f, "default", 0.0f, false },
    };

    // host.modulatable holds only the instrument's modulatable parameters, none of the effects'
    // MPFs, so its size must match these 70 rows exactly.
    ASSERT_EQ (host.modulatable.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& r = rows[i];
        const auto& p = *host.modulatable[i];
        SCOPED_TRACE (r.name);
        EXPECT_EQ (p.getName (100), r.name);
        EXPECT_EQ (p.knobId, r.knobId);
        EXPECT_EQ (p.group, r.group);
        // Read through the base class so the host-facing default is compared. It must also equal
        // get(), so nothing moves a parameter off its default during construction or registration.
        EXPECT_EQ (static_cast<const juce::AudioProcessorParameter&> (p).getDefaultValue(), r.defaultValue);
        EXPECT_EQ (p.get(), r.defaultValue);
        EXPECT_EQ (p.getSelectedScalingOption(), 0);
        EXPECT_EQ (p.scalingNames.front(), r.firstOption);
        EXPECT_EQ (p.scalingIntervals.front(), r.interval);
        EXPECT_EQ (p.scalingBipolar.front(), r.bipolar);
        // Every modulatable parameter is normalised to 0..1; its scaling options are what map that
        // range to real units.
        EXPECT_EQ (p.getNormalisableRange().start, 0.0f);
        EXPECT_EQ (p.getNormalisableRange().end, 1.0f);
    }
}

TEST_F (HostParametersTest, KnobIdsAreUniqueAndFindTheirParameter)
{
    // Every modulatable host parameter, the effects' included.
    std::multiset<int> knobIds;
    // Collects the knob ids of every MPF in the host list, so the effects' parameters are checked
    // alongside the instrument's.
    for (const auto& p : registered)
        if (const auto* m = dynamic_cast<const MPF*> (p.get()))
            knobIds.insert (m->knobId);
    // The two repitch parameters share repitchKnobId, and the loop below requires every other id
    // to occur exactly once.
    EXPECT_EQ (knobIds.count (HostParameters::repitchKnobId), 2u);
    for (const int id : knobIds)
        EXPECT_EQ (knobIds.count (id), id == HostParameters::repitchKnobId ? 2u : 1u) << id;

    // The modulation model's map, with the effect parameters added as the processor adds them.
    Transporter transporter;
    // Parameters is given the role set, from which it builds its knobs map. The effect MPFs are
    // then added by knob id, as the processor adds them.
    Parameters model (&transporter, &noteFrequency, host.set);
    for (const auto& instance : fxModel.instances)
        for (auto* p : instance->getMPFs())
            model.knobs.emplace (p->knobId, p);

    // Every entry must be filed under its own parameter's knobId, so a parameter registered under
    // a wrong key fails here.
    for (const auto& [knobId, parameter] : model.knobs)
        EXPECT_EQ (parameter->knobId, knobId);
    // The shared repitch id is absent from the map, so neither repitch parameter is reachable
    // through knobs.
    EXPECT_EQ (model.knobs.count (HostParameters::repitchKnobId), 0u);

    // Given the prefix order checked in HostOrderNamesAndIds, more than three instances means
    // delay is present. These two ids are then expected to find the delay's type and mode
    // parameters.
    if (fxModel.instances.size() > 3)
    {
        ASSERT_EQ (model.knobs.count (10056), 1u);
        ASSERT_EQ (model.knobs.count (10057), 1u);
        EXPECT_EQ (model.knobs.at (10056)->getName (100), "delay type");
        EXPECT_EQ (model.knobs.at (10057)->getName (100), "delay mode");
    }
}

TEST_F (HostParametersTest, DefaultsAndFirstTexts)
{
    // The expected normalised default, and the host text it reads as under the selected first
    // scaling option.
    struct Case
    {
        const char* name;
        float normalised;
        const char* text;
    };
    // Switches read On at 1.0 and Off at 0.0. modamount 5 reads off at its centre, 0.5, and size
    // ratio reads x6.25 at 0.25.
    for (const auto& c : { Case { "voice behavior", 1.0f, "poly" }, Case { "palette picker", 0.0f, "dark" },
                           Case { "g-compressor type", 0.0f, "rad" }, Case { "g-filter type", 0.0f, "lp" },
                           Case { "g-blur type", 0.0f, "normal" }, Case { "g-blur on/off", 0.0f, "Off" },
                           Case { "g-filter on/off", 1.0f, "On" }, Case { "g-compressor on/off", 1.0f, "On" },
                           Case { "Grain Tied To Amp Env", 1.0f, "On" }, Case { "Safety Limiter", 1.0f, "On" },
                           Case { "FX", 1.0f, "On" }, Case { "modamount 5", 0.5f, "off" },
                           Case { "global gain", 0.65f, "-1.00 dB" }, Case { "size ratio", 0.25f, "x6.25" },
                           Case { "rate", 0.5f, "-5.00 octaves" }, Case { "pitch", 0.5f, "original" },
                           Case { "pan", 0.5f, "centered" }, Case { "scan", 0.5f, "x0.00" },
                           Case { "scatter", 0.0f, " 0.00%" }, Case { "lfo1 rate", 0.5f, "1/2 beats" },
                           Case { "envelope2 attack", 0.5f, " 585 ms" }, Case { "g-filter cutoff", 1.0f, "19999 Hz" },
                           Case { "rand1 smoothing", 0.0f, "1.00 grain" }, Case { "sample 2 repitch", 0.5f, "0" },
                           Case { "lfo3 modulus", 0.0f, "1" }, Case { "pitch slide amount", 0.0f, "0 ms" },
                           Case { "morph", 1.0f, "100.00 %" } })
    {
        SCOPED_TRACE (c.name);
        const auto* p = byName (c.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getDefaultValue(), c.normalised);
        EXPECT_EQ (p->getValue(), c.normalised);
        // getCurrentValueAsText goes through the currently selected option, which is still option
        // 0 here.
        EXPECT_EQ (p->getCurrentValueAsText(), c.text);
    }

    EXPECT_EQ (byName ("palette picker")->getLabel(), "pp");
    EXPECT_EQ (byName ("voice behavior")->getLabel(), "");
    // For voice behavior the normalised default 1.0 corresponds to index 2.
    EXPECT_EQ (host.voiceBehavior->getIndex(), 2);
    EXPECT_EQ (host.palettePicker->choices, (juce::StringArray { "dark", "light" }));
    EXPECT_EQ (host.set.compressorType->choices, (juce::StringArray { "rad", "thresh", "inv" }));
    EXPECT_EQ (host.set.filterType->choices, (juce::StringArray { "lp", "hp", "bp", "br" }));
    EXPECT_EQ (host.set.blurType->choices, (juce::StringArray { "normal", "violent" }));

    // "size ratio" reads 6.25 on its 0..25 scale.
    EXPECT_EQ (mpf ("size ratio").scalings.front()->inRange (0.25f), 6.25f);

    // The spare floats: 0..1, texts from the shared attributes.
    for (size_t i = 0; i < host.modAmounts.size(); ++i)
    {
        // The spare floats keep a plain linear 0..1 range with no snapping and no skew.
        const juce::AudioParameterFloat& m = *host.modAmounts[i];
        const juce::AudioProcessorParameter& asHost = m;
        EXPECT_EQ (m.getName (100), "modamount " + juce::String (i + 1));
        EXPECT_EQ (m.range.start, 0.0f);
        EXPECT_EQ (m.range.end, 1.0f);
        EXPECT_EQ (m.range.interval, 0.0f);
        EXPECT_EQ (m.range.skew, 1.0f);
        // Text is centred on 0.5: 0.75 gives (0.75 - 0.5) * 2 = +50%, and 0.25 gives -50%.
        EXPECT_EQ (asHost.getText (0.75f, 0), "+50%");
        EXPECT_EQ (asHost.getText (0.25f, 0), "-50%");
    }
}

TEST_F (HostParametersTest, RolesPointAtTheirParameters)
{
    // The role set must be complete once construction finishes, before any of its pointers are
    // compared below.
    EXPECT_TRUE (host.set.isComplete());
    const std::vector<std::pair<const juce::AudioProcessorParameter*, const char*>> roles {
        { host.set.rate, "rate" }, { host.set.lfoRate[2], "lfo3 speed" }, { host.set.envelopeSustain[1], "envelope2 sustain" },
        { host.set.releaseTension[2], "envelope 3 release tension" }, { host.set.macros[3], "macro 4" },
        { host.set.grainTiedToAmpEnv, "Grain Tied To Amp Env" }, { host.set.envFSmoothing, "envF Smoothing" },
        { host.globalGain, "global gain" }, { host.sample1Repitch, "sample 1 repitch" }, { host.sample2Repitch, "sample 2 repitch" },
        { host.palettePicker, "palette picker" }, { host.voiceBehavior, "voice behavior" },
        { host.limiterOnOff, "Safety Limiter" }, { host.fxOnOff, "FX" }, { host.modAmounts[9], "modamount 10" },
    };
    // Pointer equality, so each role must alias the very object handed to the host, not another
    // parameter with the same name.
    for (const auto& [parameter, name] : roles)
        EXPECT_EQ (parameter, byName (name)) << name;

    // The effects chain follows the "FX" switch.
    EXPECT_EQ (fxModel.chainSwitch, host.fxOnOff);
}

TEST_F (HostParametersTest, ScalingOptions)
{
    // One expected scaling option: its name, its snap interval and whether it is bipolar.
    struct Option
    {
        const char* name;
        float interval;
        bool bipolar;
    };
    // Shared by all three LFO rate parameters. 1/13 gives fourteen positions across 0..1, and 0.2
    // gives six.
    const std::vector<Option> lfoRate { { "bpm", 1.0f / 13.0f, false }, { "hz", 0.0f, false }, { "grain sync", 0.2f, false } };
    const std::vector<Option> lfoPhase { { "retrig", 0.0f, false }, { "free", 0.0f, false } };
    // Options are listed in index order, and stored option indexes select by this position.
    // Pitch's /scale/major and /scale/minor step by 1/56, which gives 57 positions.
    const std::vector<std::pair<const char*, std::vector<Option>>> expected {
        { "rate",
          { { "key-mapped free", 0.0f, false }, { "key-mapped semitone", 1.0f / 120.0f, false }, { "key-mapped octave", 0.1f, false },
            { "key-mapped octave (limited)", 1.0f / 3.0f, false }, { "milliseconds", 0.0f, false }, { "bpm sync", 0.125f, false } } },
        { "size ratio", { { "linear", 0.0f, false }, { "exponential", 0.0f, false } } },
        { "scan", { { "narrow range", 0.0f, true }, { "wide range", 0.0f, true }, { "bpm sync", 1.0f / 11.0f, false } } },
        { "pitch",
          { { "/key-mapped/free", 0.0f, true }, { "/key-mapped/semitone snap", 1.0f / 96.0f, true },
            { "/key-mapped/octave snap", 0.125f, true }, { "/key-mapped/octaves and fifths snap", 0.0625f, true },
            { "/fixed/free", 0.0f, true }, { "/fixed/semitone snap", 1.0f / 96.0f, true }, { "/fixed/octave snap", 0.125f, true },
            { "/fixed/octaves and fifths snap", 0.0625f, true }, { "/scale/major", 1.0f / 56.0f, true },
            { "/scale/minor", 1.0f / 56.0f, true }, { "/scale/pentatonic major", 1.0f / 40.0f, true },
            { "/scale/pentatonic minor", 1.0f / 40.0f, true }, { "/scale/hirajoshi", 1.0f / 40.0f, true },
            { "/scale/whole tone", 1.0f / 48.0f, true } } },
        { "scatter", { { "quadratic", 0.0f, false }, { "linear", 0.0f, false } } },
        { "lfo1 rate", lfoRate }, { "lfo2 rate", lfoRate }, { "lfo3 speed", lfoRate },
        { "lfo1Phase", lfoPhase }, { "lfo2Phase", lfoPhase }, { "lfo3Phase", lfoPhase },
        { "morph",
          { { "x-fade", 0.0f, false }, { "follow 1", 0.0f, false }, { "weave", 0.0f, false }, { "4-bit", 1.0f / 16.0f, false },
            { "8-bit", 1.0f / 256.0f, false }, { "random", 0.0f, false }, { "bi follow", 0.0f, false } } },
    };

    // Collects the names checked in detail here. Every modulatable parameter outside this set must
    // offer exactly one option.
    std::set<juce::String> withChoice;
    for (const auto& [name, options] : expected)
    {
        SCOPED_TRACE (name);
        withChoice.insert (name);
        const auto& p = mpf (name);
        // Names, intervals, bipolar flags, scalings and text functions live in parallel
        // containers, so all their sizes must match the expected list before indexing into them.
        ASSERT_EQ (p.getNumScalingOptions(), (int) options.size());
        ASSERT_EQ (p.scalings.size(), options.size());
        ASSERT_EQ (p.textFunctions.size(), options.size());
        for (size_t i = 0; i < options.size(); ++i)
        {
            EXPECT_EQ (p.scalingNames[i], options[i].name) << i;
            EXPECT_EQ (p.scalingIntervals[i], options[i].interval) << i;
            EXPECT_EQ (p.scalingBipolar[i], options[i].bipolar) << i;
            EXPECT_NE (p.scalings[i], nullptr);
        }
        EXPECT_EQ (p.getSelectedScalingOption(), 0);
    }

    // Every other modulatable parameter offers only its first option; "pan" among them.
    for (const auto* p : host.modulatable)
    {
        // pan is bipolar but is not in the expected list, so it falls here and must offer a single
        // option.
        if (withChoice.count (p->getName (100)) == 0)
        {
            EXPECT_EQ (p->getNumScalingOptions(), 1) << p->getName (100);
        }
    }
}

TEST_F (HostParametersTest, SelectedOptionsReadAndScaleAsTheirOwn)
{
    auto& s = host.set;
    // Both helpers call an option's text function or scaling directly by index. This bypasses the
    // selected option, so any option can be tested without changing the parameter's state.
    const auto text = [] (const MPF& p, int option, float v) { return p.textFunctions[(size_t) option](v, 0); };
    const auto scaled = [] (const MPF& p, int option, float v) { return p.scalings[(size_t) option]->inRange (v); };

    ASSERT_EQ (s.rate->getNumScalingOptions(), 6);
    ASSERT_EQ (s.scan->getNumScalingOptions(), 3);
    ASSERT_EQ (s.pitch->getNumScalingOptions(), 14);

    // Stored indexes pick the options by position.
    s.rate->setSelectedScalingOption (5);
    // Index 5 is rate's sixth option, bpm sync; index 13 is pitch's last option, /scale/whole
    // tone.
    EXPECT_EQ (s.rate->scalingNames[(size_t) s.rate->getSelectedScalingOption()], "bpm sync");
    s.pitch->setSelectedScalingOption (13);
    EXPECT_EQ (s.pitch->scalingNames[(size_t) s.pitch->getSelectedScalingOption()], "/scale/whole tone");

    // The host reads the selected option's text of the current value.
    s.rate->setValueNotifyingHost (1.0f);
    // With bpm sync selected, the value 1.0 reads in that option's terms; at 0.0 the same option
    // reads 8/1 beats.
    EXPECT_EQ (s.rate->getCurrentValueAsText(), "1/32 beats");
    EXPECT_EQ (text (*s.rate, 5, 0.0f), "8/1 beats");
    EXPECT_EQ (text (*s.scan, 2, 0.0f), "64 beats");
    EXPECT_EQ (text (*s.scan, 2, 1.0f), "1/32 beats");

    // "lfo1 rate" at "bpm": fourteen snap positions, the top one the fastest division.
    const float lfoStep = s.lfoRate[0]->scalingIntervals[0];
    // Snap positions are 1/interval + 1, so interval 1/13 gives 13 + 1 = 14, counting both ends 0
    // and 1.
    EXPECT_EQ (juce::roundToInt (1.0f / lfoStep) + 1, 14);
    EXPECT_EQ (text (*s.lfoRate[0], 0, 1.0f), "1/32 beats");
    EXPECT_EQ (text (*s.lfoRate[0], 0, 0.0f), "32/1 beats");
    EXPECT_EQ (text (*s.lfoRate[1], 1, 0.5f), " 1.00 hz");
    EXPECT_EQ (text (*s.lfoRate[2], 2, 1.0f), "2 grains");

    // "pitch" at "/scale/major": 57 positions; the bottom is four octaves down.
    EXPECT_EQ (juce::roundToInt (1.0f / s.pitch->scalingIntervals[8]) + 1, 57);
    // At 0.0 the major scale option sits 48 semitones, that is four octaves, below the centre.
    EXPECT_EQ (text (*s.pitch, 8, 0.0f), "-48 semitones");
    // Option 4, /fixed/free, runs from 1/16 at 0.0 to 16 at 1.0, the same factor either side of 1.
    EXPECT_EQ (scaled (*s.pitch, 4, 0.0f), 0.0625f);
    EXPECT_EQ (scaled (*s.pitch, 4, 1.0f), 16.0f);

    // The exponential size ratio option runs from 1/32 at the bottom to 32 at the top.
    EXPECT_EQ (scaled (*s.sizeRatio, 1, 0.0f), 1.0f / 32.0f);
    EXPECT_EQ (text (*s.sizeRatio, 1, 1.0f), "x32.00");
    // The wide range scan option is bipolar: it scales 0.0 to -10, and 1.0 reads x10.00.
    EXPECT_EQ (scaled (*s.scan, 1, 0.0f), -10.0f);
    EXPECT_EQ (text (*s.scan, 1, 1.0f), "x10.00");
    // At 0.5 the first scatter option gives 0.125, while the linear option leaves 0.5 unchanged.
    EXPECT_EQ (scaled (*s.scatter, 0, 0.5f), 0.125f);
    EXPECT_EQ (scaled (*s.scatter, 1, 0.5f), 0.5f);
    // The bit options show the snapped value in binary: half of 16 steps is 8, written 1000, and
    // half of 256 steps is 128, written 10000000.
    EXPECT_EQ (text (*s.morph, 3, 0.5f), "1000");
    EXPECT_EQ (text (*s.morph, 4, 0.5f), "10000000");
    EXPECT_EQ (text (*s.morph, 6, 0.75f), "50.00 %");

    // The key-mapped first options follow the note being played; at note 60 the pitch is the
    // sample's own.
    noteFrequency = 523.2511f;
    // This works because the curve context points at this fixture's noteFrequency, so the
    // assignment above takes effect at once.
    EXPECT_EQ (scaled (*s.pitch, 0, 0.5f), 1.0f);
    noteFrequency = 100.0f;
    // At 100 Hz the key-mapped rate spans 0.01 at the top to 10.24 at the bottom, a factor of 1024
    // = 2^10. FLOAT_EQ allows for rounding in that computation.
    EXPECT_FLOAT_EQ (scaled (*s.rate, 0, 1.0f), 0.01f);
    EXPECT_FLOAT_EQ (scaled (*s.rate, 0, 0.0f), 10.24f);
    // At 0.0 the window shape scaling yields 0.0001 rather than zero, while 0.3 passes through
    // unchanged.
    EXPECT_EQ (scaled (*s.windowShape, 0, 0.0f), 0.0001f);
    EXPECT_EQ (scaled (*s.windowShape, 0, 0.3f), 0.3f);
}

TEST_F (HostParametersTest, EducationalTexts)
{
    // Shared strings: several parameters must carry identical text, and some must carry none.
    const juce::String lfoRate = "Set the duration of one cycle of the LFO ";
    const juce::String amount = "Set the modulation amount applied to all destinations";
    const juce::String smoothing = "Soften the transition between values for all linked destinations";
    const std::vector<std::pair<const char*, juce::String>> samples {
        { "rate", "Set the speed at which new grains are generated" },
        { "size ratio", "Set the length of each grain as multiple of their distance apart from one another" },
        { "window shape", "Add a gradual fade-in and fade-out to each grain" },
        { "position 2", "Set the grain generation position of sample 2" },
        { "blur warp", "Add downwards pitch modulation to the feedback path" },
        { "lfo1 rate", lfoRate }, { "lfo2 rate", lfoRate }, { "lfo3 speed", lfoRate },
        { "lfo3 modulus", "Multiply the LFO shape upward and wrap it back around into range" },
        { "envelope2 sustain", "The resting amplitude of envelope after its decay" },
        { "envelope3 release", "How slowly envelope decays after a note is released" },
        { "envF Smoothing", smoothing }, { "cached random smoothing", smoothing },
        { "envF Amount", amount }, { "pitch knob amount", amount },
        { "macro 3", "High level controls linked to multiple parameters within the preset" },
        { "morph", "" }, { "global gain", "" }, { "pitch slide amount", "" }, { "sample 1 repitch", "" },
        { "envelope 2 decay tension", "" },
    };
    for (const auto& [name, text] : samples)
        EXPECT_EQ (mpf (name).educationalText, text) << name;

    // Of the 70 modulatable instrument parameters, 56 have text and 14 have none.
    int withText = 0;
    for (const auto* p : host.modulatable)
        withText += p->educationalText.isNotEmpty() ? 1 : 0;
    EXPECT_EQ (withText, 56);
    EXPECT_EQ (host.modulatable.size() - (size_t) withText, 14u);

    // Effect parameters carry no educational text at all.
    for (const auto& instance : fxModel.instances)
        for (const auto* p : instance->getMPFs())
            EXPECT_TRUE (p->educationalText.isEmpty()) << p->getName (100);
}

TEST (HostParametersWithoutEffects, LeavesTheEffectBlockOut)
{
    // Built without the fixture, so no curve context is set and no effects model exists. Passing
    // null to takeInRegistrationOrder leaves the effect block out.
    ProcessorGrainCurves curves;
    HostParameters host (curves);
    const auto registered = host.takeInRegistrationOrder (nullptr);
    // 89 instrument entries plus Safety Limiter and FX gives 91, with the two switches moving up
    // to indices 89 and 90.
    ASSERT_EQ (registered.size(), instrumentOrder.size() + 2);
    EXPECT_EQ (registered[88]->getName (100), "Grain Tied To Amp Env");
    EXPECT_EQ (registered[89]->getName (100), "Safety Limiter");
    EXPECT_EQ (registered[90]->getName (100), "FX");
}
