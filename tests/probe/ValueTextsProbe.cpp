/*
 * Reads float values from stdin, one per line, and prints the text each value-to-text function
 * gives for each value, as one tab-separated table. The functions come from four places: free
 * QuenloftCore functions, members of a ProcessorValueTexts built over a fixed list of LFO division
 * names, members of a ProcessorOptionTexts, and scale functions built by makeScaleSFVF. The outer
 * loop runs over the functions and the inner loop over the values, so each function's lines come
 * together, in input order.
 */
#include "probe/Probe.h"
#include "params/GrainCurves.h"
#include "params/ProcessorValueTexts.h"
#include "params/ValueTexts.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Reads one hex float per line on stdin and prints "function<TAB>x as %a<TAB>text" for every
// value-to-text function and every value.
QL_PROBE (value_texts)
{
    // Kept in input order and reused unchanged for every function.
    std::vector<float> values;
    // fgets reads at most 127 characters per call, so a longer line is taken in pieces and each
    // piece is parsed as its own value.
    char line[128];
    // Lines holding only a newline are skipped; strtof accepts hex floats, and text it cannot
    // parse still adds 0.0f.
    while (std::fgets (line, sizeof (line), stdin) != nullptr)
        if (line[0] != '\n')
            values.push_back (std::strtof (line, nullptr));

    // Declared before processor, which gets a pointer to it, so the array outlives processor.
    const juce::StringArray lfoDivisionNames { "32/1", "16/1", "8/1", "4/1", "2/1", "3/2", "1/1",
                                               "1/2", "1/3", "1/4", "1/6", "1/8", "1/16", "1/32" };
    // The LFO division names reach the text functions only through this pointer.
    const ProcessorValueTexts processor (&lfoDivisionNames);
    const ProcessorOptionTexts options;

    using Fn = ProcessorValueTexts::TextFunction;
    // Every entry converts to ProcessorValueTexts::TextFunction; the vector's order fixes the
    // order of the output blocks.
    const std::vector<std::pair<std::string, Fn>> functions {
        { "core.positionRandom", QuenloftCore::positionRandomSFVF },
        { "core.envelope", QuenloftCore::envelopeSFVF },
        { "core.pitch", QuenloftCore::pitchSFVF },
        { "core.velocity", QuenloftCore::velocitySFVF },
        { "core.pan", QuenloftCore::panSFVF },
        { "core.size", QuenloftCore::sizeSFVF },
        { "core.spacing", QuenloftCore::spacingSFVF },
        { "core.bipolarPercentage", QuenloftCore::bipolarPercentageSFVF },
        { "core.percentage", QuenloftCore::percentageSFVF },

        { "proc.percentage", processor.percentageSFVF },
        { "proc.bipolarPercentage", processor.bipolarPercentageSFVF },
        { "proc.spacing", processor.spacingSFVF },
        { "proc.size", processor.sizeSFVF },
        { "proc.pan", processor.panSFVF },
        { "proc.velocity", processor.velocitySFVF },
        { "proc.pitch", processor.pitchSFVF },
        { "proc.envelope", processor.envelopeSFVF },
        { "proc.positionRandom", processor.positionRandomSFVF },
        { "proc.oneOctBipolarPitch", processor.oneOctBipolarPitch },
        { "proc.globalGain", processor.globalGain },
        { "proc.filterCutoff", processor.filterCutoff },
        { "proc.pitchSlideAmount", processor.pitchSlideAmount },
        { "proc.randSmoothing", processor.randSmoothingSFVF },
        { "proc.modulo", processor.moduloSFVF },
        { "proc.lfoSpeedGrainSync", processor.lfoSpeedSFVFGrainSync },
        { "proc.lfoSpeedBpm", processor.lfoSpeedSFVFBpm },
        { "proc.lfoSpeedHz", processor.lfoSpeedSFVFHz },
        { "proc.modamount", processor.bipolarPercentageAttributes.getStringFromValueFunction() },

        { "opt.spacingSemitone", options.spacingSemitoneSFVF },
        { "opt.spacingOctave", options.spacingOctaveSFVF },
        { "opt.spacingOctaveLimited", options.spacingOctaveLimitedSFVF },
        { "opt.milliseconds", options.millisecondsSFVF },
        { "opt.spacingBpmSync", options.spacingBpmSyncSFVF },
        { "opt.scanBpmSync", options.scanBpmSyncSFVF },
        { "opt.exponentialSize", options.exponentialSizeSFVF },
        { "opt.wideScan", options.wideScanSFVF },
        { "opt.semitoneSnap", options.semitoneSnapSFVF },
        { "opt.octaveSnap", options.octaveSnapSFVF },
        { "opt.fifthsSnap", options.fifthsSnapSFVF },
        { "opt.fourBit", options.fourBitSFVF },
        { "opt.eightBit", options.eightBitSFVF },

        { "scale.major", makeScaleSFVF (ProcessorGrainCurves::majorScale, 8) },
        { "scale.minor", makeScaleSFVF (ProcessorGrainCurves::minorScale, 8) },
        { "scale.pentatonicMajor", makeScaleSFVF (ProcessorGrainCurves::pentatonicMajorScale, 8) },
        { "scale.pentatonicMinor", makeScaleSFVF (ProcessorGrainCurves::pentatonicMinorScale, 8) },
        { "scale.hirajoshi", makeScaleSFVF (ProcessorGrainCurves::hirajoshiScale, 8) },
        { "scale.wholeTone", makeScaleSFVF (ProcessorGrainCurves::wholeToneScale, 8) },
    };

    // The float is promoted to double for %a, which prints it exactly, so each output line can be
    // matched to its input line; every function is called with 0 as its second argument.
    for (const auto& [name, fn] : functions)
        for (float x : values)
            std::printf ("%s\t%a\t%s\n", name.c_str(), static_cast<double> (x), fn (x, 0).toRawUTF8());
    // Returns 0 whatever the texts were; the check is made by comparing the printed table.
    return 0;
}
