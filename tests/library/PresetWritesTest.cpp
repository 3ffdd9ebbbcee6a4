#include "library/LibraryTestSupport.h"
#include "library/PresetWrites.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using namespace librarytest;

// JUCE's stream keeps writes under its 16 KB buffer and ignores what the system made of them when
// it hands them over; larger ones it writes at once. Either way a write cut short is a failure:
// the old bytes stay and no temporary file is left.
TEST (PresetWrites, AWriteTheSystemCutsShortKeepsTheOldFile)
{
    for (const size_t size : { size_t (1000), size_t (40000) })
    {
        SCOPED_TRACE (size);
        TempHome home;
        const auto target = home.dir.getChildFile ("metadata.json");
        writeText (target, "old bytes");
        const std::string bytes (size, 'x');

        bool written = true;
        int error = 0;
        {
            const FileSizeLimit limit (100);
            written = PresetWrites::replaceWholeFile (target, bytes.data(), bytes.size());
            error = errno;
        }

        EXPECT_FALSE (written);
        // The system's reason outlives the clearing up, for the message that tells the user.
        EXPECT_EQ (error, EFBIG);
        EXPECT_EQ (readBytes (target), "old bytes");
        EXPECT_EQ (home.dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1);

        // The same write with room to spare goes through whole.
        EXPECT_TRUE (PresetWrites::replaceWholeFile (target, bytes.data(), bytes.size()));
        EXPECT_EQ (readBytes (target), bytes);
    }
}
