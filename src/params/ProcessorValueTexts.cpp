/*
 * Builds the text functions that turn a parameter's normalised 0..1 value into the string the host
 * and the panels show, one lambda per display form, grouped into the value-text and option-text
 * holders. Each lambda runs x through its display formula and formats the result with two fixed
 * decimals, the short %g-like form or a padded printf pattern. Table-backed texts (beat divisions,
 * fifths) go through tableIndex, so no input can index past a table. The int argument every
 * function receives is ignored.
 */
#include "params/ProcessorValueTexts.h"

#include "params/GrainCurves.h"
#include "params/ValueTexts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using TextFunction = ProcessorValueTexts::TextFunction;

// Always exactly two decimals, so 12.5 reads "12.50" and the texts keep a steady width.
juce::String twoDecimals (double v)
{
    return juce::String (v, 2);
}

// The framework's default number form: up to six significant digits, as printf's %g.
juce::String shortForm (double v)
{
    return juce::String (v);
}

// A table index from a truncated or floored product; values outside 0..1 (or NaN) must still
// land on an entry.
int tableIndex (double truncatedProduct, int size)
{
    // Truncates toward zero, then clamps: a product of 14 for a 14-entry table gives 13, and a
    // negative product gives 0.
    return std::clamp (QuenloftCore::truncateToIntSafely (truncatedProduct), 0, size - 1);
}

// Writes the lowest count bits of k, most significant first: k = 5 with count 4 gives "0101";
// higher bits are dropped.
juce::String lowBits (unsigned int k, int count)
{
    juce::String bits;
    for (int bit = count - 1; bit >= 0; --bit)
        bits << (((k >> bit) & 1u) != 0 ? "1" : "0");
    return bits;
}

// Both tables run from the longest division to the shortest, so index 0 is the slowest setting.
const std::array<const char*, 9> spacingDivisionNames { "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32" };
const std::array<const char*, 12> scanDivisionNames { "64", "32", "16", "8", "4", "2", "1", "1/2", "1/4", "1/8", "1/16", "1/32" };

// Centre 0.5 reads "off"; 0.75 gives 200 * 0.25 = 50 and "+50%", while 0.25 gives "-50%" because
// the number already carries its minus sign.
TextFunction makeBipolarPercentageText()
{
    return [] (float x, int)
    {
        const double dx = x;
        if (dx == 0.5)
            return juce::String ("off");
        const auto number = shortForm (200.0 * (dx - 0.5));
        return (dx < 0.5 ? number : "+" + number) + "%";
    };
}
} // namespace

// lfoDivisionNames is captured as a pointer, not copied, so the array must outlive every use of
// the BPM LFO text; when it is null, that text is just " beats".
ProcessorValueTexts::ProcessorValueTexts (const juce::StringArray* lfoDivisionNames)
    : percentageSFVF (QuenloftCore::percentageSFVF),
      bipolarPercentageSFVF ([] (float x, int) { return twoDecimals (200.0 * (static_cast<double> (x) - 0.5)) + " %"; }),
      spacingSFVF ([] (float x, int) { return twoDecimals (-10.0 * (1.0 - static_cast<double> (x))) + " octaves"; }),
      sizeSFVF (QuenloftCore::sizeSFVF),
      panSFVF ([] (float x, int)
               {
                   const double dx = x;
                   if (dx == 0.5)
                       return juce::String ("centered");
                   // Both sides show a positive magnitude: 0.25 reads "Left: 50.00%" and 0.75
                   // "Right: 50.00%".
                   if (dx < 0.5)
                       return "Left: " + twoDecimals (-200.0 * (dx - 0.5)) + "%";
                   return "Right: " + twoDecimals (200.0 * (dx - 0.5)) + "%";
               }),
      velocitySFVF ([] (float x, int) { return "x" + twoDecimals (static_cast<double> (4.0f * x - 2.0f)); }),
      pitchSFVF ([] (float x, int)
                 {
                     const double dx = x;
                     if (dx == 0.5)
                         return juce::String ("original");
                     // Spans -4..+4 octaves: 0.75 gives 8 * 0.25 = 2 and "+2.00 octaves".
                     const auto number = twoDecimals (8.0 * (dx - 0.5));
                     return (dx < 0.5 ? number : "+" + number) + " octaves";
                 }),
      envelopeSFVF ([] (float x, int)
                    {
                        // Square root, then exponent: x = 0 gives 1 ms, x = 0.25 gives 2^6.5,
                        // about 90.5, shown as "  90 ms" in a four-wide field, and x = 1 gives
                        // 8192 ms.
                        const double ms = std::pow (2.0, 13.0 * std::sqrt (static_cast<double> (x)));
                        return juce::String::formatted ("%4d", QuenloftCore::truncateToIntSafely (ms)) + " ms";
                    }),
      positionRandomSFVF (QuenloftCore::positionRandomSFVF),
      oneOctBipolarPitch ([] (float x, int) { return shortForm (24.0 * static_cast<double> (x) - 12.0); }),
      globalGain ([] (float x, int)
                  {
                      // Spans -40..+20 dB; zero and above get an explicit "+", so x = 0.5 reads
                      // "-10.00 dB".
                      const auto db = static_cast<float> (60.0 * static_cast<double> (x) - 40.0);
                      return (db >= 0.0f ? "+" : "") + twoDecimals (static_cast<double> (db)) + " dB";
                  }),
      filterCutoff ([] (float x, int)
                    {
                        // 2^9.965784 is about 1000, so x runs from 20 Hz to about 20 kHz; floor
                        // and truncation show whole hertz only.
                        const float hz = std::floor (20.0f * std::pow (2.0f, 9.965784f * x));
                        return juce::String (QuenloftCore::truncateToIntSafely (hz)) + " Hz";
                    }),
      pitchSlideAmount ([] (float x, int)
                        {
                            const double dx = x;
                            // Cubic, so fine control sits near zero: x = 0.5 gives 5000 * 0.125 =
                            // 625 ms.
                            return shortForm (std::round (5000.0 * (dx * dx * dx))) + " ms";
                        }),
      randSmoothingSFVF ([] (float x, int)
                         {
                             // 32/31 as the nearest float: at x = 0 the product rounds to exactly 1.
                             const float r = (std::pow (2.0f, -5.0f * x) - 0.03125f) * 1.0322580337524414f;
                             // r falls from 1 at x = 0 to 0 at x = 1, where 2^-5 cancels the
                             // offset; the text shows 1/r, so x = 0 reads "1.00 grain" and x = 1
                             // "infinity grains".
                             const auto number = r == 0.0f ? juce::String ("infinity")
                                                           : twoDecimals (static_cast<double> (1.0f / r));
                             return number + (r == 1.0f ? " grain" : " grains");
                         }),
      // The LFO folds by whole powers of two only: between two steps the text names the lower one.
      moduloSFVF ([] (float x, int) { return shortForm (std::floor (std::pow (2.0, std::floor (3.0 * static_cast<double> (x))))); }),
      lfoSpeedSFVFGrainSync ([] (float x, int)
                             {
                                 // x = 0 gives 2^6 = 64 grains, and x = 1 gives 2^1 = 2 grains.
                                 const auto grains = static_cast<float> (std::pow (2.0, 5.0 * (1.0 - static_cast<double> (x)) + 1.0));
                                 return shortForm (static_cast<double> (grains)) + " grains";
                             }),
      lfoSpeedSFVFBpm ([lfoDivisionNames] (float x, int)
                       {
                           // The float product is truncated before clamping, so only x = 1 reaches
                           // 14, which is clamped to the last entry.
                           const int index = tableIndex (static_cast<double> (14.0f * x), 14);
                           return (lfoDivisionNames != nullptr ? (*lfoDivisionNames)[index] : juce::String()) + " beats";
                       }),
      lfoSpeedSFVFHz ([] (float x, int)
                      {
                          // Centre 0.5 gives 1 hz, and the ends give 1/16 and 16 hz; "%5.2f" pads
                          // 1.00 to " 1.00".
                          const double hz = std::pow (2.0, 8.0 * (static_cast<double> (x) - 0.5));
                          return juce::String::formatted ("%5.2f", hz) + " hz";
                      }),
      bipolarPercentageAttributes (juce::AudioParameterFloatAttributes().withStringFromValueFunction (makeBipolarPercentageText()))
{
}

// The spacing texts share one shape: x = 1 is 0, and lower values reach down to -120 semitones or
// -10 octaves.
ProcessorOptionTexts::ProcessorOptionTexts()
    : spacingSemitoneSFVF ([] (float x, int) { return twoDecimals (-120.0 * (1.0 - static_cast<double> (x))) + " semitones"; }),
      spacingOctaveSFVF ([] (float x, int) { return twoDecimals (-10.0 * (1.0 - static_cast<double> (x))) + " octaves"; }),
      spacingOctaveLimitedSFVF ([] (float x, int)
                                {
                                    // x is first squeezed into 0.7..1, so this variant spans only
                                    // -3..0 octaves.
                                    return twoDecimals (-10.0 * (1.0 - (0.3 * static_cast<double> (x) + 0.7))) + " octaves";
                                }),
      millisecondsSFVF ([] (float x, int) { return shortForm (std::pow (2.0, 12.0 * (1.0 - static_cast<double> (x)))) + " ms"; }),
      spacingBpmSyncSFVF ([names = spacingDivisionNames] (float x, int)
                          {
                              // floor(9x) picks among nine divisions: x = 0.5 gives 4 and "1/2
                              // beats"; x = 1 gives 9, clamped to "1/32".
                              const int index = tableIndex (static_cast<double> (std::floor (9.0f * x)), (int) names.size());
                              return juce::String (names[(size_t) index]) + " beats";
                          }),
      scanBpmSyncSFVF ([names = scanDivisionNames] (float x, int)
                       {
                           // The curve's index, in single precision: in double the knob's 7/11
                           // step would read "1" while the curve plays "1/2".
                           const int index = tableIndex (static_cast<double> (std::floor (11.0f * x)), (int) names.size());
                           // x = 0 reads "64 beats"; x = 1 gives 11, the last entry "1/32".
                           return juce::String (names[(size_t) index]) + " beats";
                       }),
      exponentialSizeSFVF ([] (float x, int) { return "x" + twoDecimals (std::pow (2.0, 10.0 * static_cast<double> (x) - 5.0)); }),
      wideScanSFVF ([] (float x, int) { return "x" + twoDecimals (static_cast<double> (20.0f * x - 10.0f)); }),
      semitoneSnapSFVF ([] (float x, int) { return shortForm (static_cast<double> (std::round (96.0f * x - 48.0f))) + " semitones"; }),
      octaveSnapSFVF ([] (float x, int) { return shortForm (static_cast<double> (std::round (8.0f * x - 4.0f))) + " octaves"; }),
      fifthsSnapSFVF ([table = ProcessorGrainCurves::octavesAndFifths] (float x, int)
                      {
                          // Entries above zero get an explicit "+"; zero and negatives print as
                          // they are.
                          const float v = table[(size_t) tableIndex (static_cast<double> (16.0f * x), (int) table.size())];
                          return (v > 0.0f ? "+" : "") + shortForm (static_cast<double> (v)) + " semitones";
                      }),
      fourBitSFVF ([] (float x, int)
                   {
                       // Sixteen steps shown as a bit pattern: x = 0.5 gives k = 8 and "1000".
                       const auto k = static_cast<unsigned int> (QuenloftCore::truncateToIntSafely (16.0 * static_cast<double> (x)));
                       return lowBits (k, 4);
                   }),
      eightBitSFVF ([] (float x, int)
                    {
                        // Same scheme with 256 steps: x = 0.25 gives k = 64 and "01000000".
                        const auto k = static_cast<unsigned int> (QuenloftCore::truncateToIntSafely (256.0 * static_cast<double> (x)));
                        return lowBits (k, 8);
                    })
{
}

// The scale is moved into the lambda, so the function keeps its own copy. scaleStepAt supplies the
// octave and degree, and octaves are centred on octaves / 2: with 4 octaves, step.octave 3 and a
// degree offset of 7 give (3 - 2) * 12 + 7 = 19 semitones.
ProcessorValueTexts::TextFunction makeScaleSFVF (std::vector<float> scale, int octaves)
{
    return [scale = std::move (scale), octaves] (float x, int)
    {
        const auto step = scaleStepAt (scale, octaves, x);
        // An empty scale has no degree to read, so only whole octaves count.
        const double offset = scale.empty() ? 0.0 : static_cast<double> (scale[(size_t) step.degree]);
        const double semitones = (static_cast<double> (step.octave) - octaves / 2.0) * 12.0 + offset;
        return shortForm (semitones) + " semitones";
    };
}
