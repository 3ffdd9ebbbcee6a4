#include "probe/Probe.h"
#include "params/GrainCurves.h"
#include "params/ProcessorValueTexts.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

// Arguments: note frequency, tempo, sample rate, length of sample slot 1. Reads one hex float per
// line on stdin and prints "parameter<TAB>option index<TAB>x as %a<TAB>value as %a" for every
// scaling option of "rate", "scan", "pitch" and "window shape".
QL_PROBE (grain_curves)
{
    if (argc < 4)
    {
        std::fprintf (stderr, "usage: grain_curves noteFrequency tempo sampleRate sample1Length\n");
        return 2;
    }
    float noteFrequency = std::strtof (argv[0], nullptr);
    double tempo = std::strtod (argv[1], nullptr);
    float sampleRate = std::strtof (argv[2], nullptr);
    int sample1Length = std::atoi (argv[3]);

    std::vector<float> values;
    char line[128];
    while (std::fgets (line, sizeof (line), stdin) != nullptr)
        if (line[0] != '\n')
            values.push_back (std::strtof (line, nullptr));

    ProcessorGrainCurves curves;
    curves.grainCurveContext = { &noteFrequency, &tempo, &sampleRate, &sample1Length };
    const ProcessorValueTexts texts (nullptr);

    std::vector<std::pair<const char*, std::vector<ScalingOption>>> parameters;
    parameters.emplace_back ("rate", curves.rateOptions (texts));
    parameters.emplace_back ("scan", curves.scanOptions (texts));
    parameters.emplace_back ("pitch", curves.pitchOptions (texts));
    parameters.emplace_back ("window shape", curves.windowShapeOptions (texts));

    for (const auto& [name, options] : parameters)
        for (size_t i = 0; i < options.size(); ++i)
            for (float x : values)
                std::printf ("%s\t%zu\t%a\t%a\n", name, i, static_cast<double> (x),
                             static_cast<double> (options[i].scaling->inRange (x)));
    return 0;
}
