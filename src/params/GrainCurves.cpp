/*
 * Builds the curves that turn a normalised knob position into engine values for the grain
 * parameters "rate", "scan", "pitch" and "window shape", and packs each curve with its value text,
 * step interval and bipolar flag into a ScalingOption. ProcessorGrainCurves holds three curves
 * itself. The others are created in a local ProcessorOptionCurves each time an option list is
 * asked for, and each is copied into its own CustomScaling, so the local can go away. Curves that
 * depend on note, tempo or sample length hold a pointer to grainCurveContext and read it on every
 * call. makeOptionParameter turns a list into an MPF: the first option goes to the constructor and
 * the rest to addScaling.
 */
#include "params/GrainCurves.h"

#include "params/ProcessorValueTexts.h"
#include "params/ValueTexts.h"
#include "platform/UnitClamp.h"

#include <algorithm>
#include <utility>

namespace
{
// CustomScaling limits the position but lets a NaN through; the curves land it on 0 like the
// other scalings, so no curve hands the engine a NaN spacing, speed or rate.
using QuenloftCore::clampToUnit;

using Curve = GrainCurve;

// noteFrequency of note 60: dividing by it makes note 60 play the sample at its own pitch.
constexpr float ownPitchFrequency = 523.2511f;

float powerOfTwo (float exponent) noexcept
{
    return std::pow (2.0f, exponent);
}

// An index from a product that is already inside 0..size; only the top end needs a limit.
int tableIndex (float product, const std::vector<float>& table) noexcept
{
    return std::clamp (static_cast<int> (product), 0, static_cast<int> (table.size()) - 1);
}

// Makes a fixed-pitch factor follow the played note. For example, at x = 0.5 the free pitch factor
// is 1, and a note of 1046.5 Hz turns it into about 2.0, one octave up.
Curve makeKeyMapped (const GrainCurveContext* context, std::function<float (float)> fixed)
{
    return [context, fixed = std::move (fixed)] (float x)
    {
        return fixed (x) * context->getNoteFrequency() / ownPitchFrequency;
    };
}

float semitoneSnapFactor (float x) noexcept
{
    // 96 steps over 8 octaves is 12 per octave, so each step is a semitone and the exponent runs
    // from -4 to +4. For example, x = 0.5 gives floor(48)/96*8-4 = 0, a factor of 1, and x = 1
    // reaches step 96, a factor of 16.
    return powerOfTwo (std::floor (96.0f * clampToUnit (x)) / 96.0f * 8.0f - 4.0f);
}

float octaveSnapFactor (float x) noexcept
{
    // Whole octaves only: x = 0 gives 1/16, x = 0.5 gives 1 and x = 1 gives 16.
    return powerOfTwo (std::floor (8.0f * clampToUnit (x)) - 4.0f);
}

Curve makeFifthsSnap (std::vector<float> table)
{
    return [table = std::move (table)] (float x)
    {
        // With the 17-entry octavesAndFifths table, steps is 16. For example, x = 0.5 picks index
        // 8 (0 semitones, a factor of 1) and x = 1 picks index 16 (48 semitones, a factor of 16).
        const float steps = static_cast<float> (table.size() - 1);
        return powerOfTwo (table[(size_t) tableIndex (steps * clampToUnit (x), table)] / 12.0f);
    };
}

// Wraps a bare curve in a CustomScaling; the overload below takes a scaling that has already been
// built.
ScalingOption option (const char* name, Curve curve, QuenloftCore::MPF::TextFunction text, float interval, bool bipolar)
{
    return { name, std::make_unique<QuenloftCore::CustomScaling> (std::move (curve)), std::move (text), interval, bipolar };
}

ScalingOption option (const char* name, std::unique_ptr<QuenloftCore::Scaling> scaling, QuenloftCore::MPF::TextFunction text,
                      float interval, bool bipolar)
{
    return { name, std::move (scaling), std::move (text), interval, bipolar };
}
} // namespace

ScaleStep scaleStepAt (const std::vector<float>& scale, int octaves, float x) noexcept
{
    // width is one octave's share of the position range. For example, for the major scale over 8
    // octaves at x = 0.3: width is 0.125, the octave is floor(2.4) = 2, position is 0.05*8 = 0.4
    // and round(7*0.4) = 3, so the degree is 3. At x = 1 the octave is 8 and the degree is 0.
    const double width = 1.0 / octaves;
    const auto octave = static_cast<float> (std::floor (static_cast<double> (x) / width));
    // Place inside the octave, 0 <= position < 1. The top of an octave rounds to one past the
    // last degree and is held there.
    const double position = std::fmod (static_cast<double> (x), width) * octaves;
    const int count = static_cast<int> (scale.size());
    // With an empty table, count is 0 and the clamp's upper bound max(0, -1) is 0, so the degree
    // is 0.
    const int degree = std::clamp (QuenloftCore::truncateToIntSafely (std::round (count * position)), 0, std::max (0, count - 1));
    return { octave, degree };
}

GrainCurve makeScaleCurve (std::vector<float> scale, int octaves)
{
    return [scale = std::move (scale), octaves] (float x)
    {
        const auto step = scaleStepAt (scale, octaves, clampToUnit (x));
        const float offset = scale.empty() ? 0.0f : scale[(size_t) step.degree];
        // Subtracting octaves/2 centres the range on the sample's own pitch. Continuing x = 0.3: 2
        // - 4 + 5/12 gives 2^-1.583, about 0.334. At x = 1 the result is 2^4 = 16.
        return powerOfTwo (step.octave - static_cast<float> (octaves) / 2.0f + offset / 12.0f);
    };
}

std::unique_ptr<QuenloftCore::MPF> makeOptionParameter (const juce::String& displayName, int knobId,
                                                        std::vector<ScalingOption> options, float defaultValue, int group)
{
    // In release builds the assertion does nothing, so an empty list yields nullptr and the caller
    // must check for it.
    jassert (! options.empty());
    if (options.empty())
        return nullptr;

    auto& first = options.front();
    // The first option's scaling and text are moved into the constructor and the loop adds the
    // rest in list order. Each option's index in the parameter therefore equals its position in
    // the list.
    auto parameter = std::make_unique<QuenloftCore::MPF> (displayName, defaultValue, std::move (first.scaling), knobId, group,
                                                          std::move (first.text), first.name, first.interval, first.bipolar);
    for (size_t i = 1; i < options.size(); ++i)
    {
        auto& o = options[i];
        parameter->addScaling (std::move (o.scaling), std::move (o.text), o.name, o.interval, o.bipolar);
    }
    return parameter;
}

ProcessorGrainCurves::ProcessorGrainCurves()
    : spacing ([context = &grainCurveContext] (float x)
               {
                   // The result is a whole number of the note's periods in seconds. x = 1 gives
                   // one period (0.02 s at the initial 50 Hz) and x = 0 gives 1024 periods.
                   return powerOfTwo (10.0f * (1.0f - clampToUnit (x))) / context->getNoteFrequency();
               }),
      pitch (makeKeyMapped (&grainCurveContext, [] (float x) { return powerOfTwo (8.0f * clampToUnit (x) - 4.0f); })),
      windowSoftness ([] (float x)
                      {
                          // The window needs some width: 0 (and a NaN) become the narrowest shape.
                          const float atLeast = x > 0.0001f ? x : 0.0001f;
                          return atLeast > 1.0f ? 1.0f : atLeast;
                      })
{
}

ProcessorOptionCurves::ProcessorOptionCurves (const GrainCurveContext* context)
    : spacingSemitoneSnap ([context] (float x)
                           {
                               // k counts 120 steps, 12 per octave over the same 10 octaves as the
                               // free curve, which is why the option's interval is 1/120. For
                               // example, x = 0.5 gives k = 60, which is 32 periods.
                               const int k = juce::roundToInt ((1.0f - clampToUnit (x)) * 120.0f);
                               return powerOfTwo (10.0f * static_cast<float> (k) / 120.0f) / context->getNoteFrequency();
                           }),
      spacingOctaveSnap ([context] (float x)
                         {
                             // k is a whole number of octaves, 0 to 10; x = 0 gives 1024 periods.
                             const int k = juce::roundToInt ((1.0f - clampToUnit (x)) * 10.0f);
                             return powerOfTwo (static_cast<float> (k)) / context->getNoteFrequency();
                         }),
      spacingOctaveSnapLimited ([context] (float x)
                                {
                                    // y only spans 0.7 to 1, so k takes just 0 to 3, which matches
                                    // the option's interval of 1/3. x = 0 gives y = 0.7 and k = 3
                                    // (8 periods); x = 1/3 gives k = 2; x = 1 gives k = 0 (1
                                    // period).
                                    const auto y = static_cast<float> (0.7 + 0.3 * static_cast<double> (clampToUnit (x)));
                                    const int k = juce::roundToInt ((1.0f - y) * 10.0f);
                                    return powerOfTwo (static_cast<float> (k)) / context->getNoteFrequency();
                                }),
      spacingMilliseconds ([] (float x) { return powerOfTwo (12.0f * (1.0f - clampToUnit (x))) / 1000.0f; }),
      spacingBpmSync ([context, divisions = ProcessorGrainCurves::spacingDivisions] (float x)
                      {
                          // floor(9x) reaches 9 only at x = 1, and tableIndex turns that into 8.
                          // For example, x = 0 gives 8 beats and x = 1 gives 0.03125 beats; at 120
                          // bpm one beat is 0.5 s.
                          const float beats = divisions[(size_t) tableIndex (std::floor (9.0f * clampToUnit (x)), divisions)];
                          return static_cast<float> (static_cast<double> (beats) * 60.0 / context->getTempo());
                      }),
      scanBpmSync ([context, divisions = ProcessorGrainCurves::scanDivisions] (float x)
                   {
                       // Single precision also for the index: 11 x in double misses the knob's
                       // 7/11 step (the float nearest to it is a hair below).
                       const float beats = divisions[(size_t) tableIndex (std::floor (11.0f * clampToUnit (x)), divisions)];
                       // The floor of 100 frames keeps the rate above zero when slot 1 is empty or
                       // very short.
                       const float length = std::max (static_cast<float> (context->getSample1Length()), 100.0f);
                       const auto tempo = static_cast<float> (context->getTempo());
                       // This is the read speed that crosses the whole of slot 1 in the chosen
                       // number of beats. For example, 44100 frames at 120 bpm and 44100 Hz with
                       // one beat gives 2, so the slot is crossed in 0.5 s.
                       return length * tempo / (context->getSampleRate() * 60.0f * beats);
                   }),
      pitchSemitoneSnap (makeKeyMapped (context, semitoneSnapFactor)),
      pitchOctaveSnap (makeKeyMapped (context, octaveSnapFactor)),
      pitchFifthsSnap (makeKeyMapped (context, makeFifthsSnap (ProcessorGrainCurves::octavesAndFifths))),
      fixedPitchSemitoneSnap (semitoneSnapFactor),
      fixedPitchOctaveSnap (octaveSnapFactor),
      fixedPitchFifthsSnap (makeFifthsSnap (ProcessorGrainCurves::octavesAndFifths)),
      pitchMajorScale (makeScaleCurve (ProcessorGrainCurves::majorScale, 8))
{
}

std::vector<ScalingOption> ProcessorGrainCurves::rateOptions (const ProcessorValueTexts& texts) const
{
    // The local curves read this object's context, and option copies each curve it uses, so the
    // copies stay valid after this returns.
    const ProcessorOptionCurves curves (&grainCurveContext);
    const ProcessorOptionTexts optionTexts;
    std::vector<ScalingOption> options;
    options.push_back (option ("key-mapped free", spacing, texts.spacingSFVF, 0.0f, false));
    options.push_back (option ("key-mapped semitone", curves.spacingSemitoneSnap, optionTexts.spacingSemitoneSFVF, 1.0f / 120.0f, false));
    options.push_back (option ("key-mapped octave", curves.spacingOctaveSnap, optionTexts.spacingOctaveSFVF, 1.0f / 10.0f, false));
    options.push_back (option ("key-mapped octave (limited)", curves.spacingOctaveSnapLimited, optionTexts.spacingOctaveLimitedSFVF,
                               1.0f / 3.0f, false));
    options.push_back (option ("milliseconds", curves.spacingMilliseconds, optionTexts.millisecondsSFVF, 0.0f, false));
    // The positions k/8 map through floor(9x) to indices 0 to 7 for k = 0 to 7, and k = 8 maps to
    // 9, which is held at 8. That way all nine divisions are reachable.
    options.push_back (option ("bpm sync", curves.spacingBpmSync, optionTexts.spacingBpmSyncSFVF, 1.0f / 8.0f, false));
    return options;
}

std::vector<ScalingOption> ProcessorGrainCurves::scanOptions (const ProcessorValueTexts& texts) const
{
    const ProcessorOptionCurves curves (&grainCurveContext);
    const ProcessorOptionTexts optionTexts;
    std::vector<ScalingOption> options;
    options.push_back (option ("narrow range", std::make_unique<QuenloftCore::BasicScaling> (2.0f, -2.0f), texts.velocitySFVF, 0.0f, true));
    options.push_back (option ("wide range", std::make_unique<QuenloftCore::BasicScaling> (10.0f, -10.0f), optionTexts.wideScanSFVF, 0.0f, true));
    // The positions k/11 give floor(11x) = k, one position for each of the 12 scan divisions.
    options.push_back (option ("bpm sync", curves.scanBpmSync, optionTexts.scanBpmSyncSFVF, 1.0f / 11.0f, false));
    return options;
}

std::vector<ScalingOption> ProcessorGrainCurves::pitchOptions (const ProcessorValueTexts& texts) const
{
    const ProcessorOptionCurves curves (&grainCurveContext);
    const ProcessorOptionTexts optionTexts;
    std::vector<ScalingOption> options;
    options.push_back (option ("/key-mapped/free", pitch, texts.pitchSFVF, 0.0f, true));
    // The intervals give 97 positions for semitones, 9 for octaves and 17 for fifths, one for each
    // entry of octavesAndFifths.
    options.push_back (option ("/key-mapped/semitone snap", curves.pitchSemitoneSnap, optionTexts.semitoneSnapSFVF, 1.0f / 96.0f, true));
    options.push_back (option ("/key-mapped/octave snap", curves.pitchOctaveSnap, optionTexts.octaveSnapSFVF, 1.0f / 8.0f, true));
    options.push_back (option ("/key-mapped/octaves and fifths snap", curves.pitchFifthsSnap, optionTexts.fifthsSnapSFVF, 1.0f / 16.0f, true));
    options.push_back (option ("/fixed/free", std::make_unique<QuenloftCore::ExponentialScaling> (4.0f, -4.0f, 2.0f, false),
                               texts.pitchSFVF, 0.0f, true));
    options.push_back (option ("/fixed/semitone snap", curves.fixedPitchSemitoneSnap, optionTexts.semitoneSnapSFVF, 1.0f / 96.0f, true));
    options.push_back (option ("/fixed/octave snap", curves.fixedPitchOctaveSnap, optionTexts.octaveSnapSFVF, 1.0f / 8.0f, true));
    options.push_back (option ("/fixed/octaves and fifths snap", curves.fixedPitchFifthsSnap, optionTexts.fifthsSnapSFVF, 1.0f / 16.0f, true));

    // One control step per scale degree over the eight octaves.
    const auto scaleOption = [] (const char* name, const std::vector<float>& scale, Curve curve)
    {
        // For example, the major scale has 7 degrees, so the interval is 1/56. The position k/56
        // then lands on octave floor(k/7) and degree k mod 7 in scaleStepAt.
        const float interval = 1.0f / static_cast<float> (scale.size() * 8);
        return option (name, std::move (curve), makeScaleSFVF (scale, 8), interval, true);
    };
    options.push_back (scaleOption ("/scale/major", majorScale, curves.pitchMajorScale));
    options.push_back (scaleOption ("/scale/minor", minorScale, makeScaleCurve (minorScale, 8)));
    options.push_back (scaleOption ("/scale/pentatonic major", pentatonicMajorScale, makeScaleCurve (pentatonicMajorScale, 8)));
    options.push_back (scaleOption ("/scale/pentatonic minor", pentatonicMinorScale, makeScaleCurve (pentatonicMinorScale, 8)));
    options.push_back (scaleOption ("/scale/hirajoshi", hirajoshiScale, makeScaleCurve (hirajoshiScale, 8)));
    options.push_back (scaleOption ("/scale/whole tone", wholeToneScale, makeScaleCurve (wholeToneScale, 8)));
    return options;
}

std::vector<ScalingOption> ProcessorGrainCurves::windowShapeOptions (const ProcessorValueTexts& texts) const
{
    std::vector<ScalingOption> options;
    // Window shape has a single option, so it offers nothing to choose between.
    options.push_back (option ("default", windowSoftness, texts.percentageSFVF, 0.0f, false));
    return options;
}
