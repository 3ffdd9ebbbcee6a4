#pragma once

// A probe is a named function of the quenloft_probe tool; QL_PROBE (name) { ... } defines one.
// It gets the arguments after the name and prints its results to stdout.
namespace quenloft_probe
{
using ProbeFunction = int (*) (int argc, char** argv);

struct Registration
{
    Registration (const char* name, ProbeFunction f);
};
} // namespace quenloft_probe

#define QL_PROBE_CAT2(a, b) a##b
#define QL_PROBE_CAT(a, b) QL_PROBE_CAT2 (a, b)
#define QL_PROBE(name)                                                                                \
    static int QL_PROBE_CAT (probe_, name) (int argc, char** argv);                                   \
    static quenloft_probe::Registration QL_PROBE_CAT (probeReg_, name) (#name, &QL_PROBE_CAT (probe_, name)); \
    static int QL_PROBE_CAT (probe_, name) ([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
