#include "probe/Probe.h"
#include "params/Formula.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

// Reads one curve per line from stdin: its JSON form, a tab, then the x values to evaluate.
// Prints the points the curve was read into ("P x y tension" per point, full double precision),
// then the evaluations ("V value"), then "E" to close the curve.
QL_PROBE (formula_curves)
{
    std::string line;
    while (std::getline (std::cin, line))
    {
        const auto tab = line.find ('\t');
        if (tab == std::string::npos)
            continue;

        Formula formula;
        formula.setToJSON (juce::JSON::parse (juce::String (line.substr (0, tab))));
        for (const auto& p : formula.getPoints())
            std::printf ("P %.17g %.17g %.17g\n", p.x, p.y, p.tension);

        const auto xs = juce::StringArray::fromTokens (juce::String (line.substr (tab + 1)), " ", "");
        for (const auto& x : xs)
            if (x.isNotEmpty())
                std::printf ("V %.9g\n", static_cast<double> (formula.calculatePoint (std::strtof (x.toRawUTF8(), nullptr), false)));

        std::printf ("E\n");
    }
    return 0;
}
