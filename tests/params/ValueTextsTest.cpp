/*
 * Checks the functions that turn a normalised value into display text, comparing exact strings
 * with padding and signs included. It covers five quarter steps per function, the inputs just
 * either side of centre, small second arguments, and negative inputs. expectTexts runs a table of
 * cases and labels any mismatch with the function name and input.
 */
#include "params/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using QuenloftCore::bipolarPercentageSFVF;
using QuenloftCore::envelopeSFVF;
using QuenloftCore::panSFVF;
using QuenloftCore::percentageSFVF;
using QuenloftCore::pitchSFVF;
using QuenloftCore::positionRandomSFVF;
using QuenloftCore::sizeSFVF;
using QuenloftCore::spacingSFVF;
using QuenloftCore::velocitySFVF;

namespace
{
// One row: a label used only in failure messages, the text function held by reference, the input
// and the expected string.
struct TextCase
{
    const char* function;
    const std::function<juce::String (float, int)>& text;
    float x;
    const char* expected;
};

// Passes 0 as the second argument to every call; MaximumLengthNeverShortens covers small nonzero
// values there.
void expectTexts (std::initializer_list<TextCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.x, 0), juce::String (c.expected)) << c.function << "(" << c.x << ")";
}
} // namespace

// The rows show the shapes. positionRandom follows the cube: 0.5 gives 0.125, printed as "12.50%",
// and 0.75 gives "42.19%". Pitch, velocity, size, spacing and both percentages are linear, with
// pitch running from -4 to +4 octaves and printing "original" at 0.5. Envelope runs from 1 ms to
// 8192 ms, right-aligned in four digits. Spacing keeps its minus sign even at 0.
TEST (EngineValueTexts, QuarterSteps)
{
    expectTexts ({
        { "positionRandom", positionRandomSFVF, 0.0f, " 0.00%" },
        { "positionRandom", positionRandomSFVF, 0.25f, " 1.56%" },
        { "positionRandom", positionRandomSFVF, 0.5f, "12.50%" },
        { "positionRandom", positionRandomSFVF, 0.75f, "42.19%" },
        { "positionRandom", positionRandomSFVF, 1.0f, "100.00%" },
        { "envelope", envelopeSFVF, 0.0f, "   1 ms" },
        { "envelope", envelopeSFVF, 0.25f, "  90 ms" },
        { "envelope", envelopeSFVF, 0.5f, " 585 ms" },
        { "envelope", envelopeSFVF, 0.75f, "2449 ms" },
        { "envelope", envelopeSFVF, 1.0f, "8192 ms" },
        { "pitch", pitchSFVF, 0.0f, "-4.00 octaves" },
        { "pitch", pitchSFVF, 0.25f, "-2.00 octaves" },
        { "pitch", pitchSFVF, 0.5f, "original" },
        { "pitch", pitchSFVF, 0.75f, "+2.00 octaves" },
        { "pitch", pitchSFVF, 1.0f, "+4.00 octaves" },
        { "velocity", velocitySFVF, 0.0f, "x-10.00" },
        { "velocity", velocitySFVF, 0.25f, "x-5.00" },
        { "velocity", velocitySFVF, 0.5f, "x0.00" },
        { "velocity", velocitySFVF, 0.75f, "x5.00" },
        { "velocity", velocitySFVF, 1.0f, "x10.00" },
        { "pan", panSFVF, 0.0f, "Left: 100.00%" },
        { "pan", panSFVF, 0.25f, "Left: 50.00%" },
        { "pan", panSFVF, 0.5f, "centered" },
        { "pan", panSFVF, 0.75f, "Right: 50.00%" },
        { "pan", panSFVF, 1.0f, "Right: 100.00%" },
        { "size", sizeSFVF, 0.0f, "x0.00" },
        { "size", sizeSFVF, 0.25f, "x6.25" },
        { "size", sizeSFVF, 0.5f, "x12.50" },
        { "size", sizeSFVF, 0.75f, "x18.75" },
        { "size", sizeSFVF, 1.0f, "x25.00" },
        { "spacing", spacingSFVF, 0.0f, "-0.00 octaves" },
        { "spacing", spacingSFVF, 0.25f, "-2.50 octaves" },
        { "spacing", spacingSFVF, 0.5f, "-5.00 octaves" },
        { "spacing", spacingSFVF, 0.75f, "-7.50 octaves" },
        { "spacing", spacingSFVF, 1.0f, "-10.00 octaves" },
        { "bipolarPercentage", bipolarPercentageSFVF, 0.0f, "-100.00 %" },
        { "bipolarPercentage", bipolarPercentageSFVF, 0.25f, "-50.00 %" },
        { "bipolarPercentage", bipolarPercentageSFVF, 0.5f, "0.00 %" },
        { "bipolarPercentage", bipolarPercentageSFVF, 0.75f, "50.00 %" },
        { "bipolarPercentage", bipolarPercentageSFVF, 1.0f, "100.00 %" },
        { "percentage", percentageSFVF, 0.0f, "0.00 %" },
        { "percentage", percentageSFVF, 0.25f, "25.00 %" },
        { "percentage", percentageSFVF, 0.5f, "50.00 %" },
        { "percentage", percentageSFVF, 0.75f, "75.00 %" },
        { "percentage", percentageSFVF, 1.0f, "100.00 %" },
    });
}

// Just off the centre the number rounds to zero but the sign or side word stays, so only an exact
// 0.5 gives a centre word. The envelope case shows the four-digit padding holding for a two-digit
// result.
TEST (EngineValueTexts, SignsTruncationAndCentreWords)
{
    // One float step above 0.5, the smallest input on the right-hand side.
    const float justAboveCentre = std::nextafter (0.5f, 1.0f);
    expectTexts ({
        { "pitch", pitchSFVF, justAboveCentre, "+0.00 octaves" },
        { "pitch", pitchSFVF, std::nextafter (0.5f, 0.0f), "-0.00 octaves" },
        { "pan", panSFVF, justAboveCentre, "Right: 0.00%" },
        { "pan", panSFVF, std::nextafter (0.5f, 0.0f), "Left: 0.00%" },
        { "bipolarPercentage", bipolarPercentageSFVF, 0.49999f, "-0.00 %" },
        { "envelope", envelopeSFVF, 0.1f, "  17 ms" },
    });
}

// A second argument of 1 or 3, far shorter than these texts, still returns them whole.
TEST (EngineValueTexts, MaximumLengthNeverShortens)
{
    EXPECT_EQ (spacingSFVF (1.0f, 1), "-10.00 octaves");
    EXPECT_EQ (panSFVF (0.0f, 3), "Left: 100.00%");
}

TEST (EngineValueTexts, NegativeValuesGiveDefinedTexts)
{
    // No caller passes these, but the square root of a negative value must not reach an int cast.
    EXPECT_EQ (envelopeSFVF (-0.25f, 0), "   0 ms");
    // Spacing mirrors to the positive side with no plus sign: -0.5 gives "5.00 octaves", the
    // reverse of 0.5 giving "-5.00 octaves".
    EXPECT_EQ (spacingSFVF (-0.5f, 0), "5.00 octaves");
}
