/*
 * Checks the display texts produced for normalised parameter positions by the processor-side text
 * tables, ProcessorValueTexts and ProcessorOptionTexts, against expected strings. Most checks go
 * through one helper that calls a text function with a position and 0 and labels any mismatch with
 * the function's name and input. The tests cover the named functions, the texts built in the
 * option constructor, the places where these texts differ from the QuenloftCore engine texts, the
 * late reading of the division-name list, the bipolar mod-amount attributes handed to a JUCE float
 * parameter, and positions outside 0..1.
 */
#include "params/GrainCurves.h"
#include "params/ProcessorValueTexts.h"
#include "params/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Fourteen division names, longest first. The BPM-sync text picks one by position, and the
// expected texts fit a position scaled by 13 and rounded: 0 gives "32/1", 6/13 gives index 6
// "1/1", 0.5 gives 6.5 and reads "1/2", 1 gives "1/32".
const juce::StringArray lfoNames { "32/1", "16/1", "8/1", "4/1", "2/1", "3/2", "1/1",
                                   "1/2", "1/3", "1/4", "1/6", "1/8", "1/16", "1/32" };

struct TextCase
{
    const char* function;
    // A reference to a function held inside a texts object, so that object must outlive the case
    // list; here both live in the same test body.
    const ProcessorValueTexts::TextFunction& text;
    float x;
    const char* expected;
};

// The second argument passed to every text function is 0, the maximum-length argument of JUCE's
// value-to-text signature.
void expectTexts (std::initializer_list<TextCase> cases)
{
    // EXPECT rather than ASSERT, so every failing case in a list is reported, not only the first.
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.x, 0), juce::String (c.expected)) << c.function << "(" << c.x << ")";
}
} // namespace

TEST (ProcessorValueTexts, NamedFunctions)
{
    const ProcessorValueTexts t (&lfoNames);
    // The float just under 0.5. The pitch and snap texts keep the sign of this tiny negative
    // offset ("-0.00", "-0") instead of reading as the centre; only exactly 0.5 gives "original"
    // or "0".
    const float justBelowCentre = std::nextafter (0.5f, 0.0f);
    // Worked numbers the expected texts bear out: globalGain is -40 + 60x dB, so 0.65 gives -1 and
    // 2/3 gives 0. The 632 Hz cutoff at 0.5 is about the geometric mean of 20 and 20000. The
    // grain-sync 11.3137 is the square root of 64 times 2. oneOctBipolarPitch is -12 + 24x, so 0.1
    // gives -9.6. pitchSlideAmount is 5000x³ ms, so 0.1 gives 5. size is 100x², so 0.25 gives
    // 6.25. positionRandom is 100x³, so 0.25 gives 1.5625.
    expectTexts ({
        { "pan", t.panSFVF, 0.5f, "centered" },
        { "pan", t.panSFVF, 0.25f, "Left: 50.00%" },
        { "pan", t.panSFVF, 1.0f, "Right: 100.00%" },
        { "pitch", t.pitchSFVF, 0.5f, "original" },
        { "pitch", t.pitchSFVF, 0.0f, "-4.00 octaves" },
        { "pitch", t.pitchSFVF, 1.0f, "+4.00 octaves" },
        { "pitch", t.pitchSFVF, justBelowCentre, "-0.00 octaves" },
        { "globalGain", t.globalGain, 0.0f, "-40.00 dB" },
        { "globalGain", t.globalGain, 0.65f, "-1.00 dB" },
        { "globalGain", t.globalGain, 2.0f / 3.0f, "+0.00 dB" },
        { "globalGain", t.globalGain, 1.0f, "+20.00 dB" },
        { "filterCutoff", t.filterCutoff, 0.0f, "20 Hz" },
        { "filterCutoff", t.filterCutoff, 0.5f, "632 Hz" },
        { "filterCutoff", t.filterCutoff, 1.0f, "19999 Hz" },
        { "randSmoothing", t.randSmoothingSFVF, 0.0f, "1.00 grain" },
        { "randSmoothing", t.randSmoothingSFVF, 0.5f, "6.66 grains" },
        { "randSmoothing", t.randSmoothingSFVF, 1.0f, "infinity grains" },
        { "envelope", t.envelopeSFVF, 0.0f, "   1 ms" },
        { "envelope", t.envelopeSFVF, 0.5f, " 585 ms" },
        { "envelope", t.envelopeSFVF, 1.0f, "8192 ms" },
        { "lfoSpeedHz", t.lfoSpeedSFVFHz, 0.0f, " 0.06 hz" },
        { "lfoSpeedHz", t.lfoSpeedSFVFHz, 0.5f, " 1.00 hz" },
        { "lfoSpeedHz", t.lfoSpeedSFVFHz, 1.0f, "16.00 hz" },
        { "lfoSpeedGrainSync", t.lfoSpeedSFVFGrainSync, 0.0f, "64 grains" },
        { "lfoSpeedGrainSync", t.lfoSpeedSFVFGrainSync, 0.5f, "11.3137 grains" },
        { "lfoSpeedGrainSync", t.lfoSpeedSFVFGrainSync, 1.0f, "2 grains" },
        { "lfoSpeedBpm", t.lfoSpeedSFVFBpm, 0.0f, "32/1 beats" },
        { "lfoSpeedBpm", t.lfoSpeedSFVFBpm, 6.0f / 13.0f, "1/1 beats" },
        { "lfoSpeedBpm", t.lfoSpeedSFVFBpm, 1.0f, "1/32 beats" },
        { "modulo", t.moduloSFVF, 0.0f, "1" },
        { "modulo", t.moduloSFVF, 0.25f, "1" },
        { "modulo", t.moduloSFVF, 0.5f, "2" },
        { "modulo", t.moduloSFVF, 0.75f, "4" },
        { "modulo", t.moduloSFVF, 1.0f, "8" },
        { "oneOctBipolarPitch", t.oneOctBipolarPitch, 0.0f, "-12" },
        { "oneOctBipolarPitch", t.oneOctBipolarPitch, 0.1f, "-9.6" },
        { "pitchSlideAmount", t.pitchSlideAmount, 1.0f, "5000 ms" },
        { "pitchSlideAmount", t.pitchSlideAmount, 0.1f, "5 ms" },
        { "spacing", t.spacingSFVF, 1.0f, "-0.00 octaves" },
        { "spacing", t.spacingSFVF, 0.0f, "-10.00 octaves" },
        { "velocity", t.velocitySFVF, 0.0f, "x-2.00" },
        { "velocity", t.velocitySFVF, 1.0f, "x2.00" },
        { "percentage", t.percentageSFVF, 0.25f, "25.00 %" },
        { "size", t.sizeSFVF, 0.25f, "x6.25" },
        { "positionRandom", t.positionRandomSFVF, 0.25f, " 1.56%" },
        { "bipolarPercentage", t.bipolarPercentageSFVF, 0.0f, "-100.00 %" },
    });
}

TEST (ProcessorValueTexts, DiffersFromTheEngineWhereTheFormulasDiffer)
{
    const ProcessorValueTexts t (&lfoNames);
    // At position 0 the engine text reads "-0.00 octaves" while the processor text spans down to
    // -10 octaves.
    EXPECT_EQ (QuenloftCore::spacingSFVF (0.0f, 0), "-0.00 octaves");
    EXPECT_EQ (t.spacingSFVF (0.0f, 0), "-10.00 octaves");
    // At full position the engine velocity text reaches x10, while the processor text stops at x2.
    EXPECT_EQ (QuenloftCore::velocitySFVF (1.0f, 0), "x10.00");
    EXPECT_EQ (t.velocitySFVF (1.0f, 0), "x2.00");
}

TEST (ProcessorValueTexts, DivisionNamesAreReadWhenTheTextIsAsked)
{
    juce::StringArray names;
    // The object keeps the pointer, not a copy of the names: the list is filled after construction
    // and is still read when the text is asked for.
    const ProcessorValueTexts t (&names);
    names = lfoNames;
    EXPECT_EQ (t.lfoSpeedSFVFBpm (0.5f, 0), "1/2 beats");
}

TEST (ProcessorValueTexts, ModAmountAttributes)
{
    const ProcessorValueTexts t (&lfoNames);
    // ASSERT stops the test before an empty std::function could be called below.
    const auto& text = t.bipolarPercentageAttributes.getStringFromValueFunction();
    ASSERT_TRUE (text != nullptr);
    // The texts fit 200·(x − 0.5) percent with the centre named "off": 0.75 gives +50%, 0 gives
    // -100%.
    EXPECT_EQ (text (0.5f, 0), "off");
    EXPECT_EQ (text (0.0f, 0), "-100%");
    EXPECT_EQ (text (1.0f, 0), "+100%");
    EXPECT_EQ (text (0.75f, 0), "+50%");

    // The attributes reach the host text of a plain float parameter.
    juce::AudioParameterFloat modAmount (juce::ParameterID { "modAmnt1", 1 }, "modamount 1",
                                         juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f,
                                         t.bipolarPercentageAttributes);
    // The parameter's default of 0.5 goes through the attributes' text function.
    EXPECT_EQ (modAmount.getCurrentValueAsText(), "off");
    // The range is 0..1, so the normalised 0.25 is also the real value, and it reads -50%.
    modAmount.setValueNotifyingHost (0.25f);
    EXPECT_EQ (modAmount.getCurrentValueAsText(), "-50%");
}

TEST (ProcessorOptionTexts, ConstructorBuiltTexts)
{
    const ProcessorOptionTexts o;
    // The expected texts place 1/56 one major-scale step, 2 semitones, above the -48 bottom.
    const auto major = makeScaleSFVF (ProcessorGrainCurves::majorScale, 8);
    const float justBelowCentre = std::nextafter (0.5f, 0.0f);
    // Worked numbers: eightBit wraps x·256 into 8 bits, so 255/256 gives all ones and 1.0 wraps to
    // 0. fourBit does the same with 16, so 0.7 gives 11.2, read as 11, "1011". millisecondsSFVF
    // runs backwards, from 4096 ms at 0 to 1 ms at 1. fifthsSnap prints a "+" on positive values
    // where semitoneSnap does not.
    expectTexts ({
        { "spacingSemitone", o.spacingSemitoneSFVF, 1.0f, "-0.00 semitones" },
        { "spacingSemitone", o.spacingSemitoneSFVF, 0.0f, "-120.00 semitones" },
        { "spacingOctave", o.spacingOctaveSFVF, 1.0f, "-0.00 octaves" },
        { "spacingOctave", o.spacingOctaveSFVF, 0.0f, "-10.00 octaves" },
        { "spacingOctaveLimited", o.spacingOctaveLimitedSFVF, 1.0f, "-0.00 octaves" },
        { "spacingOctaveLimited", o.spacingOctaveLimitedSFVF, 0.0f, "-3.00 octaves" },
        { "milliseconds", o.millisecondsSFVF, 0.0f, "4096 ms" },
        { "milliseconds", o.millisecondsSFVF, 1.0f, "1 ms" },
        { "spacingBpmSync", o.spacingBpmSyncSFVF, 0.0f, "8/1 beats" },
        { "spacingBpmSync", o.spacingBpmSyncSFVF, 0.5f, "1/2 beats" },
        { "spacingBpmSync", o.spacingBpmSyncSFVF, 1.0f, "1/32 beats" },
        { "scanBpmSync", o.scanBpmSyncSFVF, 0.0f, "64 beats" },
        { "scanBpmSync", o.scanBpmSyncSFVF, 1.0f, "1/32 beats" },
        { "exponentialSize", o.exponentialSizeSFVF, 0.0f, "x0.03" },
        { "exponentialSize", o.exponentialSizeSFVF, 1.0f, "x32.00" },
        { "wideScan", o.wideScanSFVF, 0.25f, "x-5.00" },
        { "semitoneSnap", o.semitoneSnapSFVF, 0.0f, "-48 semitones" },
        { "semitoneSnap", o.semitoneSnapSFVF, 0.5f, "0 semitones" },
        { "semitoneSnap", o.semitoneSnapSFVF, 1.0f, "48 semitones" },
        { "semitoneSnap", o.semitoneSnapSFVF, justBelowCentre, "-0 semitones" },
        { "octaveSnap", o.octaveSnapSFVF, justBelowCentre, "-0 octaves" },
        { "octaveSnap", o.octaveSnapSFVF, 0.0f, "-4 octaves" },
        { "fifthsSnap", o.fifthsSnapSFVF, 9.0f / 16.0f, "+7 semitones" },
        { "fifthsSnap", o.fifthsSnapSFVF, 0.5f, "0 semitones" },
        { "fifthsSnap", o.fifthsSnapSFVF, 0.0f, "-48 semitones" },
        { "fifthsSnap", o.fifthsSnapSFVF, 1.0f, "+48 semitones" },
        { "eightBit", o.eightBitSFVF, 1.0f / 256.0f, "00000001" },
        { "eightBit", o.eightBitSFVF, 255.0f / 256.0f, "11111111" },
        { "eightBit", o.eightBitSFVF, 1.0f, "00000000" },
        { "fourBit", o.fourBitSFVF, 1.0f, "0000" },
        { "fourBit", o.fourBitSFVF, 0.7f, "1011" },
        { "major", major, 0.0f, "-48 semitones" },
        { "major", major, 1.0f / 56.0f, "-46 semitones" },
        { "major", major, 1.0f, "48 semitones" },
    });
}

TEST (ProcessorOptionTexts, TableIndexesStayInsideTheirTables)
{
    // Only 0..1 reaches these from a parameter, but a wider value must never read past a table.
    const ProcessorValueTexts t (&lfoNames);
    // The out-of-range cases below land on the first or last table entry rather than on a
    // neighbouring one.
    const ProcessorOptionTexts o;
    expectTexts ({
        { "lfoSpeedBpm", t.lfoSpeedSFVFBpm, -0.5f, "32/1 beats" },
        { "lfoSpeedBpm", t.lfoSpeedSFVFBpm, 1.5f, "1/32 beats" },
        { "spacingBpmSync", o.spacingBpmSyncSFVF, -1.0f, "8/1 beats" },
        { "scanBpmSync", o.scanBpmSyncSFVF, 1.5f, "1/32 beats" },
        { "scanBpmSync", o.scanBpmSyncSFVF, -0.1f, "64 beats" },
        { "fifthsSnap", o.fifthsSnapSFVF, 2.0f, "+48 semitones" },
        { "fifthsSnap", o.fifthsSnapSFVF, -1.0f, "-48 semitones" },
    });
    // With no name list, the BPM text is the suffix alone, with an empty name.
    const ProcessorValueTexts withoutNames (nullptr);
    EXPECT_EQ (withoutNames.lfoSpeedSFVFBpm (0.0f, 0), " beats");
}
