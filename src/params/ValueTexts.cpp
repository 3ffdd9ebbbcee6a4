/*
 * Defines the engine's shared value-to-text functions as const std::function objects. Each ignores
 * its length argument and formats either through twoDecimals or through a printf-style pattern.
 */
#include "params/ValueTexts.h"

namespace QuenloftCore
{
namespace
{
// Two decimals in fixed notation; a negative value (negative zero too) keeps its minus sign.
juce::String twoDecimals (float v)
{
    return juce::String (static_cast<double> (v), 2);
}
} // namespace

const std::function<juce::String (float, int)> positionRandomSFVF = [] (float x, int)
{
    const float percent = x * x * x * 100.0f;
    // The value is cubed, so x = 0.5 gives 12.5 and the text 12.50%; the width of 5 pads values
    // below 10 with a leading space.
    return juce::String::formatted ("%5.2f", static_cast<double> (percent)) + "%";
};

const std::function<juce::String (float, int)> envelopeSFVF = [] (float x, int)
{
    const float ms = std::pow (2.0f, 13.0f * std::sqrt (x));
    // x = 0.25 gives 2^(13 * 0.5), about 90.5, which is truncated to 90 and padded to four
    // characters before " ms"; x = 1 gives 8192.
    return juce::String::formatted ("%4d", truncateToIntSafely (ms)) + " ms";
};

const std::function<juce::String (float, int)> pitchSFVF = [] (float x, int)
{
    if (x == 0.5f)
        return juce::String ("original");
    const auto number = twoDecimals ((x - 0.5f) * 8.0f);
    // Below the centre the number already carries its minus sign. Only exactly 0.5 reads
    // "original", so x = 0.75 gives +2.00 octaves.
    return (x < 0.5f ? number : "+" + number) + " octaves";
};

const std::function<juce::String (float, int)> velocitySFVF = [] (float x, int)
{
    return "x" + twoDecimals (x * 20.0f - 10.0f);
};

const std::function<juce::String (float, int)> panSFVF = [] (float x, int)
{
    if (x == 0.5f)
        return juce::String ("centered");
    if (x < 0.5f)
        return "Left: " + twoDecimals ((x - 0.5f) * -200.0f) + "%";
    return "Right: " + twoDecimals ((x - 0.5f) * 200.0f) + "%";
};

const std::function<juce::String (float, int)> sizeSFVF = [] (float x, int)
{
    return "x" + twoDecimals (x * 25.0f);
};

const std::function<juce::String (float, int)> spacingSFVF = [] (float x, int)
{
    return twoDecimals (x * -10.0f) + " octaves";
};

const std::function<juce::String (float, int)> bipolarPercentageSFVF = [] (float x, int)
{
    return twoDecimals ((x - 0.5f) * 200.0f) + " %";
};

const std::function<juce::String (float, int)> percentageSFVF = [] (float x, int)
{
    return twoDecimals (x * 100.0f) + " %";
};
} // namespace QuenloftCore
