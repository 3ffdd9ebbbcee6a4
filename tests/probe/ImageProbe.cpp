#include "files/ImageReader.h"
#include "probe/Probe.h"

#include <cstdio>

// read_image FILE cover|thumbnail: the picture as the program reads it in that role (a cover
// picked in the pack dialogs, or a pack or sample-pack thumbnail). Prints "ok W x H" or
// "refused: <reason>"; both are answers, so both exit with 0.
QL_PROBE (read_image)
{
    ImageReader::Role role;
    if (argc != 2 || ! ImageReader::roleFromName (argv[1], role))
    {
        std::fprintf (stderr, "usage: quenloft_probe read_image FILE cover|thumbnail\n");
        return 2;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[0]));
    const auto result = ImageReader::read (file, role);

    if (result.ok())
        std::printf ("ok %d x %d\n", result.image.getWidth(), result.image.getHeight());
    else
        std::printf ("refused: %s\n", result.refusal.toRawUTF8());
    return 0;
}
