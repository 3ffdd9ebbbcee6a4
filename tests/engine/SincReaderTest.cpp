/*
 * Tests Sample::readSinc: the position it returns and what it adds into a stereo output, against
 * held noise frames and analytic sines, plus calls that must write nothing, silence while an audio
 * swap runs, and the caps on logged diagnostic lines. Each test loads into a fresh Sample at 44100
 * and prefills the output with filled, so a sample the read must not touch can be told apart. The
 * diagnostic test runs in a child process and points HOME at a temporary directory so the log can
 * be read back.
 */
#include "engine/Sample.h"
#include "engine/QLLogger.h"
#include "engine/SampleTestSupport.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using QuenloftCore::Sample;
using namespace quenloft_test;

namespace
{
const float nanValue = std::numeric_limits<float>::quiet_NaN();
const float infValue = std::numeric_limits<float>::infinity();

// A stereo buffer with every sample set to value; a nonzero value marks frames a read must leave
// as they were.
juce::AudioBuffer<float> filled (int frames, float value)
{
    juce::AudioBuffer<float> out (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (out.getWritePointer (ch), value, frames);
    return out;
}
} // namespace

TEST (SincReader, WholePositionsAtRateOneGiveTheHeldFrames)
{
    const auto audio = makeNoise (2, 1000, 11);
    Sample slot;
    load (slot, audio, 44100);

    struct Case
    {
        double start;
        int count;
        std::vector<int> frames;   // first frames expected; the rest follow on
        double result;
    };
    // At rate 1 the position steps by one per output: 999 plus 4 wraps to 3 in 1000 frames, and a
    // start of -5 is read as 0, so 3 outputs end at 3.
    const Case cases[] = {
        { 100.0, 200, { 100 }, 300.0 },
        { 999.0, 4, { 999, 0, 1, 2 }, 3.0 },   // wraps past the end
        { -5.0, 3, { 0, 1, 2 }, 3.0 },          // a negative start reads from 0
    };
    for (const auto& c : cases)
    {
        auto out = filled (c.count, 0.0f);
        EXPECT_EQ (slot.readSinc (c.start, 1.0f, 0, c.count, out, 1.0f), c.result) << c.start;
        for (int i = 0; i < c.count; ++i)
        {
            // Frames listed in the case come first; past them the frame is the first listed plus
            // i, so the first case checks frames 100 to 299.
            const int frame = i < (int) c.frames.size() ? c.frames[(size_t) i] : c.frames[0] + i;
            ASSERT_NEAR (out.getSample (0, i), audio.getSample (0, frame), 1.0e-6f) << c.start << " output " << i;
            ASSERT_NEAR (out.getSample (1, i), audio.getSample (1, frame), 1.0e-6f) << c.start << " output " << i;
        }
    }
}

TEST (SincReader, FractionalReadsFollowTheAnalyticTone)
{
    constexpr double rate = 44100.0;
    struct Case
    {
        float readRate;
        float repitch;
        double hz;
        double effectiveRate;
        float tolerance;
    };
    // Going by these cases, repitch 0.5 leaves the read rate as given, 1.0 doubles it and 0.0
    // halves it, which effectiveRate records.
    const Case cases[] = {
        // The tolerances are the kernel's own accuracy for a 0.5 tone, about -65 to -80 dB.
        { 0.73f, 0.5f, 1000.0, 0.73f, 1.0e-4f },
        { 1.37f, 0.5f, 3000.0, 1.37f, 3.0e-4f },
        { 1.0f, 1.0f, 2000.0, 2.0, 5.0e-4f },    // an octave up
        { 1.0f, 0.0f, 3000.0, 0.5, 3.0e-4f },    // an octave down
        { 4.0f, 0.5f, 300.0, 4.0, 1.5e-3f },     // the sinc stretched by 4, the window still +-8 frames
    };
    for (const auto& c : cases)
    {
        auto parameter = makeRepitchParameter (c.repitch);
        Sample slot;
        // The slot holds only a raw pointer; parameter is declared before slot, so it is destroyed
        // after it.
        slot.repitchParameter = parameter.get();
        load (slot, makeSine (2, 20000, rate, c.hz), 44100);

        // A fractional start makes every output interpolate, and 5000 frames in keeps the window
        // far from either end.
        const double start = 5000.37;
        const int count = 2000;
        auto out = filled (count, 0.0f);
        const double end = slot.readSinc (start, c.readRate, 0, count, out, 1.0f);
        // For the octave-up case the end is 5000.37 + 2000 * 2 = 9000.37.
        EXPECT_NEAR (end, start + count * c.effectiveRate, 1.0e-6) << c.readRate << " " << c.repitch;

        float worst = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            // The exact tone at the source position read for output i, in frames of the 44100
            // buffer.
            const auto expected = (float) (0.5 * std::sin (2.0 * M_PI * c.hz * (start + i * c.effectiveRate) / rate));
            worst = std::max (worst, std::abs (out.getSample (0, i) - expected));
        }
        EXPECT_LE (worst, c.tolerance) << c.readRate << " " << c.repitch;
    }
}

TEST (SincReader, AddsIntoTheOutputWithItsFactor)
{
    const auto audio = makeNoise (2, 300, 12);
    Sample slot;
    load (slot, audio, 44100);
    auto out = filled (40, 1.0f);
    // Writes outputs 10 to 29 only, output i reading frame 20 + (i - 10), with half its level
    // added onto the 1.0 already there.
    slot.readSinc (20.0, 1.0f, 10, 30, out, 0.5f);
    for (int i = 0; i < 40; ++i)
    {
        const float expected = i < 10 || i >= 30 ? 1.0f : 1.0f + 0.5f * audio.getSample (1, 20 + i - 10);
        ASSERT_NEAR (out.getSample (1, i), expected, 1.0e-6f) << i;
    }
}

TEST (SincReader, CallsThatCannotReadWriteNothing)
{
    struct Case
    {
        const char* name;
        bool loaded;
        double start;
        float readRate;
        int outStart, outEnd;
        float factor;
        double result;
    };
    // An empty range or a NaN factor returns the start unchanged; an infinite factor returns the
    // clamped start 0; a zero, NaN or infinite rate, or no audio, returns 0.
    const Case cases[] = {
        { "empty range", true, 12.5, 1.0f, 5, 5, 1.0f, 12.5 },
        { "NaN factor", true, 7.25, 1.0f, 0, 8, nanValue, 7.25 },
        { "infinite factor, negative start", true, -3.0, 1.0f, 0, 8, -infValue, 0.0 },
        { "zero rate", true, 7.25, 0.0f, 0, 8, 1.0f, 0.0 },
        { "NaN rate", true, 7.25, nanValue, 0, 8, 1.0f, 0.0 },
        { "infinite rate", true, 7.25, infValue, 0, 8, 1.0f, 0.0 },
        { "no audio", false, 7.25, 1.0f, 0, 8, 1.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        Sample slot;
        if (c.loaded)
            load (slot, makeNoise (2, 100, 13), 44100);
        // Any write at all would move a sample away from 0.125.
        auto out = filled (8, 0.125f);
        EXPECT_EQ (slot.readSinc (c.start, c.readRate, c.outStart, c.outEnd, out, c.factor), c.result) << c.name;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ (out.getSample (ch, i), 0.125f) << c.name;
    }
}

TEST (SincReader, SilentWhileASwapRuns)
{
    Sample slot;
    load (slot, makeNoise (2, 100, 14), 44100);
    double result = -1.0;
    std::pair<float, float> level { -1.0f, -1.0f };
    auto out = filled (8, 0.125f);
    // The callback runs inside the second load while the swap is under way; the read there must
    // return 0 and add nothing, and the level query must give zeros.
    slot.swapBeginCallback = [&] {
        result = slot.readSinc (3.0, 1.0f, 0, 8, out, 1.0f);
        level = slot.getRMSAndDCOffset (0, 50);
    };
    load (slot, makeNoise (2, 100, 15), 44100);

    EXPECT_EQ (result, 0.0);
    EXPECT_EQ (level, std::make_pair (0.0f, 0.0f));
    EXPECT_EQ (out.getMagnitude (0, 8), 0.125f);
}

namespace
{
// Runs the diagnostic calls and returns 0 when each kind wrote exactly its 10 lines.
int countDiagnosticLines()
{
    // A fresh directory that does not exist yet, with a Documents folder, so the logger writes
    // quenloft_debug.txt there and not into the real home.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("ql-read-home", "");
    home.getChildFile ("Documents").createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    // Opened only after HOME is changed, so the log file lands under the temporary home.
    QLLogger::open();

    Sample slot;
    load (slot, makeNoise (2, 100, 16), 44100);
    auto out = filled (8, 0.0f);
    int code = 0;
    // Thirty calls of each kind, against a limit of ten lines per kind.
    for (int i = 0; i < 30; ++i)
        slot.readSinc (1.0, 1.0f, 0, 8, out, nanValue);

    // A NaN already in the output is reported, and the read still adds its samples.
    for (int i = 0; i < 30; ++i)
    {
        auto dirty = filled (8, 0.0f);
        dirty.setSample (0, 3, nanValue);
        slot.readSinc (10.0, 1.0f, 0, 8, dirty, 1.0f);
        // Bit 1 is set if the sample beside the NaN does not match the padded array entry at index
        // 24, meaning the read did not add its samples.
        if (std::abs (dirty.getSample (0, 4) - padded (slot, 0)[(size_t) (10 + 14)]) > 1.0e-6f)
            code |= 1;
    }

    slot.swapBeginCallback = [&] {
        for (int i = 0; i < 30; ++i)
            slot.readSinc (1.0, 1.0f, 0, 8, out, 1.0f);
    };
    load (slot, makeNoise (2, 100, 17), 44100);
    {
        // requestEmpty is made while a reader holds the arrays, and the reads in this scope are
        // the ones expected to log READSYNC_DURING_WAIT.
        const Sample::ScopedArrayReader reader (slot);
        slot.requestEmpty();
        for (int i = 0; i < 30; ++i)
            slot.readSinc (1.0, 1.0f, 0, 8, out, 1.0f);
    }

    // Flushed before the file is read, so every line written so far is in it.
    QLLogger::flush();
    std::ifstream in (home.getChildFile ("Documents/quenloft_debug.txt").getFullPathName().toStdString());
    int outFactorLines = 0, preReadLines = 0, settingLines = 0, waitLines = 0;
    for (std::string line; std::getline (in, line);)
    {
        // Each match leaves out the prefix before the closing bracket and counts one per line.
        outFactorLines += line.find ("] NAN_OUTFACTOR in readSinc: outFactor=nan outStart=0 readRate=1.000000 start=1.000000") != std::string::npos;
        preReadLines += line.find ("] NAN_BEFORE_READSYNC: buffer already has NaN at [3]=nan before readSinc writes, outStart=0 outEnd=8") != std::string::npos;
        settingLines += line.find ("] READSYNC_DURING_SETTING: readSinc called while isSettingAudio=true!") != std::string::npos;
        waitLines += line.find ("] READSYNC_DURING_WAIT: readSinc called while isWaitingOnRequest=true!") != std::string::npos;
    }
    home.deleteRecursively();
    // Each kind with a wrong count sets its own bit, so an exit code of 6 means the NaN-factor and
    // pre-read counts were both off.
    code |= outFactorLines == 10 ? 0 : 2;
    code |= preReadLines == 10 ? 0 : 4;
    code |= settingLines == 10 ? 0 : 8;
    code |= waitLines == 10 ? 0 : 16;
    return code;
}
} // namespace

// In a process of its own, so that the process-wide line counters start at zero.
TEST (SincReader, DiagnosticLinesStayWithinTheirLimits)
{
    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // std::exit passes the bitmask as the child's exit status, which must be 0.
    EXPECT_EXIT (std::exit (countDiagnosticLines()), testing::ExitedWithCode (0), "");
}
