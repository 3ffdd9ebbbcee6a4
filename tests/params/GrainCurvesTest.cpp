/*
 * Checks the curves that turn a normalised control position into engine values for grain spacing,
 * scan speed, pitch and window softness. A Rig holds the live inputs (note frequency, tempo,
 * sample rate, sample length) and points the curves' shared context at them, so a test can change
 * a field and evaluate again. Helpers work out where a stepped control lands and turn an option's
 * text back into the number it names. The tests cover each curve family and whether played values
 * agree with their texts. They also cover bad inputs, allocation during evaluation, option
 * registration and the live path from a processor's grain frame.
 */
#include "params/GrainCurves.h"
#include "params/ProcessorValueTexts.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// NaN and infinity are fed in as positions and as live inputs to check that the curves clamp or
// fall back.
const float qnan = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// Fourteen beat divisions, longest first, handed to the value texts that the options format their
// labels with.
const juce::StringArray lfoNames { "32/1", "16/1", "8/1", "4/1", "2/1", "3/2", "1/1",
                                   "1/2", "1/3", "1/4", "1/6", "1/8", "1/16", "1/32" };

// The frequency Parameters writes for a (glided) note: note 57 is 440 Hz.
float noteFrequencyOf (double note)
{
    // Note 69 gives 440 · 2^(12/12) = 880 Hz, and note 60 gives about 523.2511 Hz, the pitch the
    // key-mapped pitch curves treat as the sample's own.
    return static_cast<float> (440.0 * std::pow (2.0, (note - 57.0) / 12.0));
}

// The processor's side: the live values, and the curves pointed at them the way its constructor
// does it (after the curves exist).
struct Rig
{
    // These starting values equal the fallbacks the curves use for bad or unconnected inputs (50
    // Hz, 120 bpm, 44100 Hz). A length of 0 is an empty slot.
    float noteFrequency = 50.0f;
    double tempo = 120.0;
    float sampleRate = 44100.0f;
    int sample1Length = 0;

    // Declaration order matters: curves is built from the address of named.grainCurveContext, so
    // named must be constructed first.
    ProcessorGrainCurves named;
    const ProcessorOptionCurves curves { &named.grainCurveContext };
    const ProcessorValueTexts texts { &lfoNames };

    // The context is filled after both members exist. The curves keep only its address, so they
    // see the assignment and every later change to these fields. A copied Rig would still point at
    // the original's fields.
    Rig() { named.grainCurveContext = { &noteFrequency, &tempo, &sampleRate, &sample1Length }; }

    // Each call builds a fresh option list for one parameter, formatting its texts through texts.
    std::vector<ScalingOption> rate() const { return named.rateOptions (texts); }
    std::vector<ScalingOption> scan() const { return named.scanOptions (texts); }
    std::vector<ScalingOption> pitch() const { return named.pitchOptions (texts); }
    std::vector<ScalingOption> windowShape() const { return named.windowShapeOptions (texts); }
};

// Where a control with the option's step lands: the step as a double times k, stored as the
// parameter's float.
float controlStep (float interval, int k)
{
    // The product is taken in double and then stored as float, the way a stepped control is
    // stored. For an interval of 1/11 and k = 7 this gives the float just below 7/11. The min
    // keeps the last step from rounding past 1.
    return std::min (1.0f, static_cast<float> (static_cast<double> (interval) * k));
}

int stepCount (float interval)
{
    // The number of steps across 0..1: an interval of 1/120 gives 120 and 1/56 gives 56. Callers
    // pass only stepped options, never an interval of 0.
    return static_cast<int> (std::lround (1.0 / static_cast<double> (interval)));
}

// "8/1 beats" -> 8, "1/32 beats" -> 1/32, "64 beats" -> 64.
double beatsOf (const juce::String& text)
{
    // Only the text before the first space is parsed. A token without a slash is read as a plain
    // number, and a fraction is numerator over denominator.
    const auto number = text.upToFirstOccurrenceOf (" ", false, false);
    if (! number.contains ("/"))
        return number.getDoubleValue();
    return number.upToFirstOccurrenceOf ("/", false, false).getDoubleValue()
         / number.fromFirstOccurrenceOf ("/", false, false).getDoubleValue();
}

double leadingNumber (const juce::String& text)
{
    // Reads the signed number before the first space: "-10.00 octaves" gives -10 and "+4.00
    // octaves" gives 4.
    return text.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}
} // namespace

TEST (GrainCurves, KeyMappedRateFollowsTheNote)
{
    Rig rig;
    rig.noteFrequency = noteFrequencyOf (69);
    ASSERT_EQ (rig.noteFrequency, 880.0f);

    EXPECT_FLOAT_EQ (rig.named.spacing (1.0f), 1.0f / 880.0f);
    EXPECT_FLOAT_EQ (rig.named.spacing (0.9f), 2.0f / 880.0f);
    EXPECT_FLOAT_EQ (rig.named.spacing (0.0f), 1024.0f / 880.0f);

    const auto& c = rig.curves;
    EXPECT_FLOAT_EQ (c.spacingSemitoneSnap (0.0f), 1024.0f / 880.0f);
    // The semitone snap has 120 steps over the ten octaves. The position 1 − 12/120 is twelve
    // semitones down, which doubles the period.
    EXPECT_FLOAT_EQ (c.spacingSemitoneSnap (1.0f - 12.0f / 120.0f), 2.0f / 880.0f);
    EXPECT_FLOAT_EQ (c.spacingSemitoneSnap (1.0f - 1.0f / 120.0f), std::pow (2.0f, 1.0f / 12.0f) / 880.0f);
    EXPECT_FLOAT_EQ (c.spacingOctaveSnap (0.0f), 1024.0f / 880.0f);
    // The octave snap rounds 10·(1−x) octaves: x = 0.5 is five octaves, giving 32 periods.
    EXPECT_FLOAT_EQ (c.spacingOctaveSnap (0.5f), 32.0f / 880.0f);
    EXPECT_FLOAT_EQ (c.spacingOctaveSnap (0.66f), 8.0f / 880.0f);   // 3.4 octaves round to 3

    // Only 0..3 octaves.
    const float limited[] = { 8.0f, 4.0f, 2.0f, 1.0f };
    // The limited option has three steps, so positions 0, 1/3, 2/3 and 1 give 3, 2, 1 and 0
    // octaves. The values are compared exactly.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (c.spacingOctaveSnapLimited (static_cast<float> (k) / 3.0f), limited[k] / 880.0f) << k;

    // The note is read at every evaluation.
    rig.noteFrequency = 440.0f;
    // Halving the frequency doubles the period.
    EXPECT_FLOAT_EQ (rig.named.spacing (1.0f), 1.0f / 440.0f);
    EXPECT_EQ (c.spacingOctaveSnapLimited (0.0f), 8.0f / 440.0f);
}

TEST (GrainCurves, MillisecondsIgnoreTheNote)
{
    Rig rig;
    for (float f : { 50.0f, 880.0f })
    {
        rig.noteFrequency = f;
        // The result is in seconds while the text is in milliseconds. It runs from 2^12 ms at 0
        // through 2^6 ms at 0.5 down to 1 ms at 1, whatever the note.
        EXPECT_FLOAT_EQ (rig.curves.spacingMilliseconds (0.0f), 4.096f);
        EXPECT_FLOAT_EQ (rig.curves.spacingMilliseconds (0.5f), 0.064f);
        EXPECT_FLOAT_EQ (rig.curves.spacingMilliseconds (1.0f), 0.001f);
    }
}

TEST (GrainCurves, BpmSyncRateFollowsTheTempo)
{
    Rig rig;
    const auto& sync = rig.curves.spacingBpmSync;
    // Seconds are beats · 60 / tempo. At 120 bpm the 8-beat division at 0 gives 4 s, 1/2 beat at
    // 0.5 gives 0.25 s, and 1/32 beat at 1 gives 0.015625 s.
    EXPECT_EQ (sync (0.0f), 4.0f);
    EXPECT_EQ (sync (0.5f), 0.25f);
    EXPECT_EQ (sync (1.0f), 0.015625f);
    // The position is split into nine equal shares. 7.99/9 lies in the eighth share, which is 1/16
    // beat, or 0.03125 s at 120 bpm.
    EXPECT_EQ (sync (7.99f / 9.0f), 0.03125f);
    EXPECT_EQ (sync (8.01f / 9.0f), 0.015625f);   // the last share and x = 1 both give 1/32

    rig.tempo = 90.0;
    // At 90 bpm the same 8 beats last 8 · 60 / 90 ≈ 5.33 s.
    EXPECT_FLOAT_EQ (sync (0.0f), 8.0f * 60.0f / 90.0f);
    EXPECT_FLOAT_EQ (sync (0.5f), 0.5f * 60.0f / 90.0f);
    rig.tempo = 175.5;
    EXPECT_FLOAT_EQ (sync (1.0f), static_cast<float> (0.03125 * 60.0 / 175.5));
}

TEST (GrainCurves, BpmSyncScanPassesTheSlotOncePerDivision)
{
    Rig rig;
    rig.sampleRate = 48000.0f;
    const auto& scan = rig.curves.scanBpmSync;

    // An empty slot (and any slot under 100 frames) counts as 100 frames.
    EXPECT_FLOAT_EQ (scan (0.0f), 100.0f * 120.0f / (48000.0f * 60.0f * 64.0f));
    rig.sample1Length = 40;
    EXPECT_FLOAT_EQ (scan (1.0f), 100.0f * 120.0f / (48000.0f * 60.0f * 0.03125f));

    rig.sample1Length = 96000;   // two seconds at 48 kHz
    rig.tempo = 60.0;
    // One beat per pass = one second per pass = two frames read per frame played.
    EXPECT_FLOAT_EQ (scan (6.0f / 11.0f), 2.0f);
    EXPECT_FLOAT_EQ (scan (0.0f), 2.0f / 64.0f);
    rig.tempo = 120.0;
    // Doubling the tempo doubles the scan speed, to 4.
    EXPECT_FLOAT_EQ (scan (6.0f / 11.0f), 4.0f);
}

TEST (GrainCurves, PitchFollowsTheNoteFromNoteSixty)
{
    Rig rig;
    rig.noteFrequency = noteFrequencyOf (69);
    // Key-mapped pitch multiplies by f / 523.2511: note 69 is nine semitones above note 60, a
    // ratio of 2^(9/12).
    EXPECT_FLOAT_EQ (rig.named.pitch (0.5f), 880.0f / 523.2511f);
    EXPECT_NEAR (rig.named.pitch (0.5f), std::pow (2.0, 9.0 / 12.0), 1e-6);

    // Note 60 plays the sample at its own pitch, so the key-mapped curves equal their fixed
    // twins (up to the last bit: 523.2511 is one float below the note's frequency).
    const auto fixedFree = rig.pitch()[4].scaling->inRange (0.0f);
    EXPECT_EQ (fixedFree, 0.0625f);
    rig.noteFrequency = noteFrequencyOf (60);
    const auto& c = rig.curves;
    // 401 positions sweep the whole control. Free pitch spans 2^(8x−4), from 1/16 to 16.
    for (int i = 0; i <= 400; ++i)
    {
        const float x = static_cast<float> (i) / 400.0f;
        SCOPED_TRACE (x);
        EXPECT_FLOAT_EQ (rig.named.pitch (x), std::pow (2.0f, 8.0f * x - 4.0f));
        EXPECT_FLOAT_EQ (c.pitchSemitoneSnap (x), c.fixedPitchSemitoneSnap (x));
        EXPECT_FLOAT_EQ (c.pitchOctaveSnap (x), c.fixedPitchOctaveSnap (x));
        EXPECT_FLOAT_EQ (c.pitchFifthsSnap (x), c.fixedPitchFifthsSnap (x));
    }

    // Note 57 (440 Hz) is three semitones below the sample's pitch.
    rig.noteFrequency = noteFrequencyOf (57);
    // The octave snap at 0.5 is zero octaves, so only the note ratio remains.
    EXPECT_FLOAT_EQ (c.pitchOctaveSnap (0.5f), 440.0f / 523.2511f);
    EXPECT_NEAR (c.pitchOctaveSnap (0.5f), std::pow (2.0, -3.0 / 12.0), 1e-6);
}

TEST (GrainCurves, FixedPitchSnaps)
{
    Rig rig;
    const auto& c = rig.curves;
    // The octave snap has eight steps of 0.125: 0 is four octaves down, 0.5 is unison and 1 is
    // four octaves up.
    EXPECT_EQ (c.fixedPitchOctaveSnap (0.0f), 0.0625f);
    EXPECT_EQ (c.fixedPitchOctaveSnap (0.5f), 1.0f);
    EXPECT_EQ (c.fixedPitchOctaveSnap (1.0f), 16.0f);
    EXPECT_EQ (c.fixedPitchFifthsSnap (0.0f), 0.0625f);
    EXPECT_EQ (c.fixedPitchFifthsSnap (0.5f), 1.0f);
    EXPECT_EQ (c.fixedPitchFifthsSnap (1.0f), 16.0f);
    // The fifths snap has sixteen steps, two per octave. Step 8 is unison, and step 9 (9/16) is a
    // fifth above it, 2^(7/12).
    EXPECT_FLOAT_EQ (c.fixedPitchFifthsSnap (9.0f / 16.0f), std::pow (2.0f, 7.0f / 12.0f));
    EXPECT_EQ (c.fixedPitchSemitoneSnap (0.0f), 0.0625f);
    EXPECT_EQ (c.fixedPitchSemitoneSnap (1.0f), 16.0f);

    // Floor, not rounding: a hair below a step plays the semitone under it, while its text
    // (which rounds) already names the step.
    const float belowStep = std::nextafter (49.0f / 96.0f, 0.0f);
    // Ninety-six semitone steps put unison at step 48 (0.5). Just below step 49, the floor stays
    // at 48 and gives a ratio of 1.
    EXPECT_FLOAT_EQ (c.fixedPitchSemitoneSnap (belowStep), 1.0f);
    EXPECT_EQ (ProcessorOptionTexts().semitoneSnapSFVF (belowStep, 0), "1 semitones");
}

TEST (GrainCurves, ScaleCurvesSnapToDegrees)
{
    Rig rig;
    const auto& major = rig.curves.pitchMajorScale;
    // The major scale has seven degrees per octave over eight octaves, 56 steps. Step 1 is the
    // second degree, two semitones above −4 octaves.
    EXPECT_EQ (major (0.0f), 0.0625f);
    EXPECT_FLOAT_EQ (major (1.0f / 56.0f), std::pow (2.0f, -4.0f + 2.0f / 12.0f));
    EXPECT_EQ (major (1.0f), 16.0f);
    // The top of an octave is held at its last degree, not carried into the next octave.
    EXPECT_FLOAT_EQ (major (0.1249f), std::pow (2.0f, -4.0f + 11.0f / 12.0f));
    // 0.125 is step 7, the first degree of the next octave, three octaves down.
    EXPECT_FLOAT_EQ (major (0.125f), 0.125f);

    // Every control step of every scale option plays its degree, octave after octave.
    const auto options = rig.pitch();
    // The tables are listed in the same order as pitch options 8 to 13, which the loop indexes as
    // 8 + s.
    const std::vector<const std::vector<float>*> tables { &ProcessorGrainCurves::majorScale, &ProcessorGrainCurves::minorScale,
                                                          &ProcessorGrainCurves::pentatonicMajorScale,
                                                          &ProcessorGrainCurves::pentatonicMinorScale,
                                                          &ProcessorGrainCurves::hirajoshiScale, &ProcessorGrainCurves::wholeToneScale };
    for (size_t s = 0; s < tables.size(); ++s)
    {
        const auto& table = *tables[s];
        const auto& o = options[8 + s];
        const int c = static_cast<int> (table.size());
        // Each scale option must have eight octaves of steps, one step per degree.
        ASSERT_EQ (stepCount (o.interval), 8 * c) << o.name;
        for (int k = 0; k <= 8 * c; ++k)
        {
            // Step k is in octave k / c − 4 at degree k % c. With c = 7 and k = 8 that is octave
            // −3 and the second degree. The last step, k = 8·c, is octave +4 at the first degree.
            const float semitones = static_cast<float> (k / c - 4) * 12.0f + table[(size_t) (k % c)];
            EXPECT_FLOAT_EQ (o.scaling->inRange (controlStep (o.interval, k)), std::pow (2.0f, semitones / 12.0f))
                << o.name << " step " << k;
        }
    }
}

// What an option plays and what its text says must agree at every control step of the option.
TEST (GrainCurves, SnappedOptionsPlayWhatTheirTextsSay)
{
    Rig rig;
    // The live values are set away from their defaults so that any term a curve or a text drops
    // would show.
    rig.noteFrequency = 700.0f;
    rig.tempo = 133.0;
    rig.sampleRate = 48000.0f;
    rig.sample1Length = 123456;

    struct Check
    {
        const char* parameter;
        std::vector<ScalingOption> options;
        int index;
        std::function<double (const juce::String&)> expected;
    };
    using Expected = std::function<double (const juce::String&)>;
    const auto f = static_cast<double> (rig.noteFrequency);
    // Each lambda maps an option's text back to the engine value it names. beatsToScan repeats the
    // rig's length, tempo and sample rate as literals.
    const Expected beatsToSeconds = [&] (const juce::String& t) { return beatsOf (t) * 60.0 / rig.tempo; };
    const Expected beatsToScan = [] (const juce::String& t) { return 123456.0 * 133.0 / (48000.0 * 60.0 * beatsOf (t)); };
    // Rate texts count octaves as negative numbers: "-10.00 octaves" gives 2^10/f seconds, and
    // "-0.00 octaves" gives 1/f.
    const Expected octavesDown = [f] (const juce::String& t) { return std::pow (2.0, -leadingNumber (t)) / f; };
    const Expected semitonesDown = [f] (const juce::String& t) { return std::pow (2.0, -leadingNumber (t) / 12.0) / f; };
    const Expected semitonesUp = [] (const juce::String& t) { return std::pow (2.0, leadingNumber (t) / 12.0); };
    const Expected octavesUp = [] (const juce::String& t) { return std::pow (2.0, leadingNumber (t)); };
    // Wraps a fixed-pitch expectation with the note ratio, the same f / 523.2511 factor the
    // key-mapped pitch curves use.
    const auto keyMapped = [f] (Expected fixed) -> Expected
    {
        return [f, fixed] (const juce::String& t) { return fixed (t) * f / 523.2511; };
    };

    std::vector<Check> checks;
    // Rate options 1, 2 and 3 are the key-mapped semitone, octave and limited octave snaps, and
    // option 5 is bpm sync.
    for (int i : { 1, 2, 3, 5 })
        checks.push_back ({ "rate", rig.rate(), i, i == 5 ? beatsToSeconds : (i == 1 ? semitonesDown : octavesDown) });
    checks.push_back ({ "scan", rig.scan(), 2, beatsToScan });
    checks.push_back ({ "pitch", rig.pitch(), 1, keyMapped (semitonesUp) });
    checks.push_back ({ "pitch", rig.pitch(), 2, keyMapped (octavesUp) });
    checks.push_back ({ "pitch", rig.pitch(), 3, keyMapped (semitonesUp) });
    checks.push_back ({ "pitch", rig.pitch(), 5, semitonesUp });
    checks.push_back ({ "pitch", rig.pitch(), 6, octavesUp });
    checks.push_back ({ "pitch", rig.pitch(), 7, semitonesUp });
    for (int i = 8; i < 14; ++i)
        checks.push_back ({ "pitch", rig.pitch(), i, semitonesUp });

    for (const auto& check : checks)
    {
        const auto& o = check.options[(size_t) check.index];
        ASSERT_GT (o.interval, 0.0f) << check.parameter << " " << o.name;
        // Both ends are included, so k runs over stepCount + 1 positions.
        for (int k = 0; k <= stepCount (o.interval); ++k)
        {
            const float x = controlStep (o.interval, k);
            const auto text = o.text (x, 0);
            const auto expected = check.expected (text);
            // The relative tolerance of 4e-7 allows a few float rounding steps around the expected
            // value.
            EXPECT_NEAR (o.scaling->inRange (x), expected, 4e-7 * expected)
                << check.parameter << " " << o.name << " step " << k << " '" << text << "'";
        }
    }

    // The step at 7/11 is a hair below 7/11 as a float: both the curve and the text give 1/2 beat.
    const auto scan = rig.scan();
    EXPECT_EQ (scan[2].text (controlStep (scan[2].interval, 7), 0), "1/2 beats");
    EXPECT_EQ (scan[2].text (7.0f / 11.0f, 0), "1/2 beats");
}

TEST (GrainCurves, WindowSoftnessKeepsSomeWidth)
{
    Rig rig;
    const auto& w = rig.named.windowSoftness;
    // Softness is clamped to [0.0001, 1], and NaN falls to the lower bound.
    EXPECT_EQ (w (0.0f), 0.0001f);
    EXPECT_EQ (w (0.00005f), 0.0001f);
    EXPECT_EQ (w (0.0002f), 0.0002f);
    EXPECT_EQ (w (0.5f), 0.5f);
    EXPECT_EQ (w (1.0f), 1.0f);
    EXPECT_EQ (w (3.0f), 1.0f);
    EXPECT_EQ (w (qnan), 0.0001f);
    // The window shape option passes the same clamp through its scaling.
    EXPECT_EQ (rig.windowShape()[0].scaling->inRange (qnan), 0.0001f);
}

// A NaN or runaway position (a modulation sum gone wrong) and broken live inputs (a host tempo of
// 0, a note frequency that is not a number) must still give the engine a finite, positive value:
// a NaN or negative spacing would keep the scheduler starting grains for ever.
TEST (GrainCurves, BadInputsGiveFiniteValues)
{
    Rig rig;
    rig.noteFrequency = 880.0f;
    rig.sample1Length = 5000;

    struct Named
    {
        const char* parameter;
        std::vector<ScalingOption> options;
    };
    std::vector<Named> all;
    all.push_back ({ "rate", rig.rate() });
    all.push_back ({ "scan", rig.scan() });
    all.push_back ({ "pitch", rig.pitch() });
    all.push_back ({ "window shape", rig.windowShape() });

    // For every option, positions below 0 or above 1, including infinities, must give exactly the
    // end values. NaN must give the value at 0.
    for (const auto& [parameter, options] : all)
        for (size_t i = 0; i < options.size(); ++i)
        {
            const auto& s = *options[i].scaling;
            const auto at0 = s.inRange (0.0f), at1 = s.inRange (1.0f);
            SCOPED_TRACE (std::string (parameter) + " " + options[i].name.toStdString());
            EXPECT_EQ (s.inRange (-3.0f), at0);
            EXPECT_EQ (s.inRange (-infinity), at0);
            EXPECT_EQ (s.inRange (2.0f), at1);
            EXPECT_EQ (s.inRange (infinity), at1);
            // "/fixed/free" is the engine's exponential scaling, which lets a NaN through
            // by design; the sample reader refuses a rate that is not finite.
            if (std::string (parameter) == "pitch" && i == 4)
                continue;
            EXPECT_EQ (s.inRange (qnan), at0);
        }

    const auto rate = rig.rate();
    const auto scan = rig.scan();
    const auto pitch = rig.pitch();
    const auto reference = [&] (const std::vector<ScalingOption>& options, size_t i, float x) { return options[i].scaling->inRange (x); };

    // Tempo: anything that is not a finite positive number counts as no tempo, i.e. 120.
    const float bpmRateAt120 = reference (rate, 5, 0.3f), bpmScanAt120 = reference (scan, 2, 0.3f);
    for (double t : { 0.0, -120.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        rig.tempo = t;
        EXPECT_EQ (reference (rate, 5, 0.3f), bpmRateAt120) << t;
        EXPECT_EQ (reference (scan, 2, 0.3f), bpmScanAt120) << t;
    }
    rig.tempo = 120.0;

    // Sample rate: 0 or NaN reads as the starting 44100 Hz.
    const float scanAt44k = reference (scan, 2, 1.0f);
    rig.sampleRate = 0.0f;
    EXPECT_EQ (reference (scan, 2, 1.0f), scanAt44k);
    rig.sampleRate = qnan;
    EXPECT_EQ (reference (scan, 2, 1.0f), scanAt44k);

    // Note frequency: reads as the starting 50 Hz.
    const auto keyMappedValues = [&]
    {
        std::vector<float> values;
        // The first four rate and pitch options are the key-mapped ones, the only ones the note
        // frequency affects.
        for (size_t i = 0; i < 4; ++i)
        {
            values.push_back (reference (rate, i, 0.4f));
            values.push_back (reference (pitch, i, 0.4f));
        }
        return values;
    };
    rig.noteFrequency = 50.0f;
    const auto at50 = keyMappedValues();
    for (float f : { 0.0f, -440.0f, qnan, infinity })
    {
        rig.noteFrequency = f;
        EXPECT_EQ (keyMappedValues(), at50) << f;
    }

    // Nothing pointed at yet: the starting values.
    ProcessorGrainCurves unconnected;
    const ProcessorOptionCurves unconnectedCurves (&unconnected.grainCurveContext);
    EXPECT_EQ (unconnected.spacing (1.0f), 1.0f / 50.0f);
    EXPECT_EQ (unconnectedCurves.spacingBpmSync (0.0f), 4.0f);
    // An empty slot counts as 100 frames at 44100 Hz and 120 bpm, over the 64 beats at position 0.
    EXPECT_FLOAT_EQ (unconnectedCurves.scanBpmSync (0.0f), 100.0f * 120.0f / (44100.0f * 60.0f * 64.0f));
}

TEST (GrainCurves, EvaluationAllocatesNothing)
{
    // The test is skipped where the allocation counter cannot observe allocations.
    if (! quenloft_test::ScopedAllocationCounter::available())
        GTEST_SKIP() << "allocation counting unavailable";

    Rig rig;
    rig.noteFrequency = 523.0f;
    std::vector<std::vector<ScalingOption>> all;
    all.push_back (rig.rate());
    all.push_back (rig.scan());
    all.push_back (rig.pitch());
    all.push_back (rig.windowShape());

    float sum = 0.0f;
    // Counting starts only after the option lists are built, so only evaluations are measured.
    quenloft_test::ScopedAllocationCounter counter;
    for (const auto& options : all)
        for (const auto& o : options)
            for (float x : { 0.0f, 0.3f, 0.77f, 1.0f })
                sum += o.scaling->inRange (x);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (GrainCurves, OptionListsInRegistrationOrder)
{
    Rig rig;
    struct Expected
    {
        const char* name;
        float interval;
        bool bipolar;
    };
    const auto expectOptions = [] (const QuenloftCore::MPF& p, int knobId, const std::vector<Expected>& expected)
    {
        SCOPED_TRACE (p.getName (100).toStdString());
        EXPECT_EQ (p.knobId, knobId);
        EXPECT_EQ (p.group, 0);
        // Each parameter must default to 0.5 with its first option selected.
        EXPECT_EQ (static_cast<const juce::AudioProcessorParameter&> (p).getDefaultValue(), 0.5f);
        EXPECT_EQ (p.getSelectedScalingOption(), 0);
        ASSERT_EQ (p.getNumScalingOptions(), (int) expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (p.scalingNames[i], expected[i].name) << i;
            EXPECT_EQ (p.scalingIntervals[i], expected[i].interval) << i;
            EXPECT_EQ (p.scalingBipolar[i], expected[i].bipolar) << i;
        }
    };

    const auto rate = makeOptionParameter ("rate", ProcessorGrainCurves::rateKnobId, rig.rate());
    // Free options have an interval of 0, meaning no steps. bpm sync has eight steps of 0.125,
    // giving the nine shares.
    expectOptions (*rate, 3, { { "key-mapped free", 0.0f, false }, { "key-mapped semitone", 1.0f / 120.0f, false },
                               { "key-mapped octave", 0.1f, false }, { "key-mapped octave (limited)", 1.0f / 3.0f, false },
                               { "milliseconds", 0.0f, false }, { "bpm sync", 0.125f, false } });

    const auto scan = makeOptionParameter ("scan", ProcessorGrainCurves::scanKnobId, rig.scan());
    expectOptions (*scan, 7, { { "narrow range", 0.0f, true }, { "wide range", 0.0f, true }, { "bpm sync", 1.0f / 11.0f, false } });

    const auto pitch = makeOptionParameter ("pitch", ProcessorGrainCurves::pitchKnobId, rig.pitch());
    expectOptions (*pitch, 6, { { "/key-mapped/free", 0.0f, true },
                                { "/key-mapped/semitone snap", 1.0f / 96.0f, true },
                                { "/key-mapped/octave snap", 0.125f, true },
                                { "/key-mapped/octaves and fifths snap", 0.0625f, true },
                                { "/fixed/free", 0.0f, true },
                                { "/fixed/semitone snap", 1.0f / 96.0f, true },
                                { "/fixed/octave snap", 0.125f, true },
                                { "/fixed/octaves and fifths snap", 0.0625f, true },
                                { "/scale/major", 1.0f / 56.0f, true },
                                { "/scale/minor", 1.0f / 56.0f, true },
                                { "/scale/pentatonic major", 1.0f / 40.0f, true },
                                { "/scale/pentatonic minor", 1.0f / 40.0f, true },
                                { "/scale/hirajoshi", 1.0f / 40.0f, true },
                                { "/scale/whole tone", 1.0f / 48.0f, true } });

    const auto window = makeOptionParameter ("window shape", ProcessorGrainCurves::windowShapeKnobId, rig.windowShape());
    expectOptions (*window, 5, { { "default", 0.0f, false } });

    // Each option carries its own text.
    const auto text = [] (const QuenloftCore::MPF& p, int i, float x) { return p.textFunctions[(size_t) i](x, 0); };
    // Key-mapped free at 1 is zero octaves down, printed as "-0.00".
    EXPECT_EQ (text (*rate, 0, 1.0f), "-0.00 octaves");
    EXPECT_EQ (text (*rate, 4, 0.0f), "4096 ms");
    EXPECT_EQ (text (*rate, 5, 1.0f), "1/32 beats");
    EXPECT_EQ (text (*rate, 5, 0.0f), "8/1 beats");
    EXPECT_EQ (text (*scan, 0, 0.0f), "x-2.00");
    EXPECT_EQ (text (*scan, 1, 0.0f), "x-10.00");
    EXPECT_EQ (text (*scan, 2, 0.0f), "64 beats");
    EXPECT_EQ (text (*scan, 2, 1.0f), "1/32 beats");
    EXPECT_EQ (text (*pitch, 0, 0.5f), "original");
    EXPECT_EQ (text (*pitch, 4, 1.0f), "+4.00 octaves");
    // Major at step 1 is octave −4 plus two semitones: −48 + 2 = −46. The whole-tone scale at 1/48
    // reaches the same value.
    EXPECT_EQ (text (*pitch, 8, 1.0f / 56.0f), "-46 semitones");
    EXPECT_EQ (text (*pitch, 13, 1.0f / 48.0f), "-46 semitones");
    EXPECT_EQ (text (*window, 0, 0.5f), "50.00 %");

    // The engine-unit side of the options that are not curves.
    EXPECT_EQ (scan->scalings[0]->inRange (0.0f), -2.0f);
    EXPECT_EQ (scan->scalings[1]->inRange (1.0f), 10.0f);
    EXPECT_EQ (pitch->scalings[4]->inRange (0.5f), 1.0f);

    // The host text follows the selected option.
    pitch->setSelectedScalingOption (8);
    // The default 0.5 under the major scale is step 28 of 56, octave 0 at the first degree.
    EXPECT_EQ (pitch->getCurrentValueAsText(), "0 semitones");
}

// The curves inside a grain evaluation: each grain's note, the block's tempo and the model's
// sample rate reach the frame.
TEST (GrainCurves, FramesUseTheLiveValues)
{
    quenloft_test::ProcessorHarness processor;
    auto& model = processor->parameters;
    model.setSampleRate (48000);
    // Two seconds of sample at 48 kHz make the scan bpm sync value 4 at 120 bpm, one beat per
    // pass.
    processor->sample1.length = 96000;

    // The processor's parameters carry every option, reading its live values.
    auto& s = processor->host.set;
    ASSERT_EQ (s.rate->getNumScalingOptions(), 6);
    ASSERT_EQ (s.scan->getNumScalingOptions(), 3);
    ASSERT_EQ (s.pitch->getNumScalingOptions(), 14);

    QuenloftCore::ModifiersState voice;
    // Setting the glide note with zero glide time, and both the current and previous note, makes
    // the frame at time 0 use exactly this note.
    const auto frameFor = [&] (int note) -> const GrainFrame&
    {
        voice.glideNote = static_cast<float> (note);
        voice.glideTime = 0.0f;
        model.setNoteNumber (note);
        model.setPreviousNote (note);
        return *model.getFrame (0.0f, voice);
    };

    s.rate->setSelectedScalingOption (2);   // key-mapped octave
    quenloft_test::setParameter (*s.rate, 1.0f);
    // Frame spacing is in samples: one period of 880 Hz at 48 kHz is 48000/880.
    EXPECT_FLOAT_EQ (frameFor (69).spacing, 48000.0f / 880.0f);
    EXPECT_FLOAT_EQ (frameFor (57).spacing, 48000.0f / 440.0f);

    s.rate->setSelectedScalingOption (5);   // bpm sync
    quenloft_test::setParameter (*s.rate, 0.5f);
    processor->bpm = 120.0;
    // Half a beat at 120 bpm is 0.25 s, which is 12000 samples at 48 kHz. At 60 bpm it doubles to
    // 24000.
    EXPECT_EQ (frameFor (60).spacing, 12000.0f);
    processor->bpm = 60.0;
    EXPECT_EQ (frameFor (60).spacing, 24000.0f);
    processor->bpm = 0.0;   // a host reporting 0 bpm counts as no tempo
    EXPECT_EQ (frameFor (60).spacing, 12000.0f);
    processor->bpm = 120.0;

    s.scan->setSelectedScalingOption (2);   // bpm sync, one beat per pass
    quenloft_test::setParameter (*s.scan, 6.0f / 11.0f);
    EXPECT_FLOAT_EQ (frameFor (60).scan, 4.0f);

    s.pitch->setSelectedScalingOption (3);   // key-mapped octaves and fifths
    quenloft_test::setParameter (*s.pitch, 9.0f / 16.0f);
    // Step 9 of the fifths snap is a fifth (7 semitones). Note 69 adds nine more, giving
    // 2^(16/12), while note 60 leaves the plain fifth.
    EXPECT_NEAR (frameFor (69).pitch, std::pow (2.0, 16.0 / 12.0), 1e-6);
    EXPECT_NEAR (frameFor (60).pitch, std::pow (2.0, 7.0 / 12.0), 1e-6);
}
