#include "probe/Probe.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace quenloft_probe
{
std::map<std::string, ProbeFunction>& registry()
{
    static std::map<std::string, ProbeFunction> probes;
    return probes;
}

Registration::Registration (const char* name, ProbeFunction f)
{
    registry()[name] = f;
}
} // namespace quenloft_probe

// Prints results of the named probe on stdout for the Python oracles in tests/oracles.
int main (int argc, char** argv)
{
    auto& probes = quenloft_probe::registry();
    if (argc < 2 || probes.count (argv[1]) == 0)
    {
        std::fprintf (stderr, "usage: quenloft_probe NAME [ARGS...]\nprobes:");
        for (auto& [name, f] : probes)
            std::fprintf (stderr, " %s", name.c_str());
        std::fprintf (stderr, "\n");
        return 2;
    }
    return probes[argv[1]] (argc - 2, argv + 2);
}
