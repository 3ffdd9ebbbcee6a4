/*
 * Copies one of the Shapes lookup tables to stdout as raw float32, with no header, so the reader
 * must know its length from the chosen name.
 */
#include "probe/Probe.h"
#include "engine/Shapes.h"

#include <cstdio>
#include <cstring>

// Writes one table as raw float32 to stdout: "sinc", "window" or "cosine".
QL_PROBE (shapes)
{
    using QuenloftCore::Shapes;
    // A missing or unknown table name both exit with status 2.
    if (argc < 1)
        return 2;
    const float* table = nullptr;
    int length = 0;
    // The sinc and window tables share kernelTableLength; the cosine table has its own length.
    if (std::strcmp (argv[0], "sinc") == 0)
        table = Shapes::sincBufferUnwindowed, length = Shapes::kernelTableLength;
    else if (std::strcmp (argv[0], "window") == 0)
        table = Shapes::windowBuffer, length = Shapes::kernelTableLength;
    else if (std::strcmp (argv[0], "cosine") == 0)
        table = Shapes::cosineBuffer, length = Shapes::cosineTableLength;
    else
        return 2;
    std::fwrite (table, sizeof (float), (size_t) length, stdout);
    return 0;
}
