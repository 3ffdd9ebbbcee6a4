#include "files/ImageReader.h"
#include "library/PackImages.h"
#include "library/PackTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using namespace packtest;

namespace
{
juce::Rectangle<int> storedSize (const juce::File& png)
{
    juce::FileInputStream in (png);
    if (! in.openedOk() || ! juce::PNGImageFormat().canUnderstand (in))
        return {};
    in.setPosition (0);
    const auto image = juce::PNGImageFormat().decodeImage (in);
    return image.getBounds();
}
} // namespace

TEST (PackImages, ConvertsDecodablePicturesIntoAThumbnailOfBoundedSize)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock source;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "a JPEG keeps its size", jpegBytes (1200, 300), { 1200, 300 } },
        { "a PNG keeps its size", pngBytes (juce::Colours::red), { 4, 4 } },
        // Decoded scaled down by the largest eighth that fits.
        { "a wide picture is scaled to fit", jpegBytes (5000, 1000), { 3750, 750 } },
        { "a tall one as well", jpegBytes (800, 8192), { 400, 4096 } },
    };

    for (const auto& c : cases)
    {
        Library lib;
        const auto source = writeFile (lib.home.dir.getChildFile ("picked"), c.source);
        // "thumbs" does not exist yet on a fresh install.
        const auto target = lib.thumbs().getChildFile ("Drones.png");
        ASSERT_FALSE (lib.thumbs().exists());

        juce::String error;
        convertImageFileToPng (source, target, &error);
        EXPECT_TRUE (error.isEmpty()) << c.what << ": " << error;
        EXPECT_EQ (storedSize (target), c.expected) << c.what;
        EXPECT_EQ (lib.thumbs().findChildFiles (juce::File::findFiles, false).size(), 1) << c.what << ": no temporary file left";
    }
}

TEST (PackImages, AFailedConversionKeepsTheOldThumbnail)
{
    Library lib;
    const auto target = writeFile (lib.thumbs().getChildFile ("Bass.png"), pngBytes (juce::Colours::green));
    const auto before = readBytes (target);

    auto truncated = pngBytes (juce::Colours::blue);
    truncated.setSize (truncated.getSize() / 2);
    juce::MemoryBlock text ("not a picture", 13);

    struct Case
    {
        const char* what;
        juce::File source;
    };
    const Case cases[] = {
        { "a truncated PNG", writeFile (lib.home.dir.getChildFile ("cut.png"), truncated) },
        { "text", writeFile (lib.home.dir.getChildFile ("notes.png"), text) },
        { "a missing file", lib.home.dir.getChildFile ("gone.png") },
        { "a folder", lib.home.dir },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        convertImageFileToPng (c.source, target, &error);
        EXPECT_FALSE (error.isEmpty()) << c.what;
        EXPECT_EQ (readBytes (target), before) << c.what;
        EXPECT_FALSE (ImageReader::read (c.source, ImageReader::Role::cover).ok()) << c.what;
    }

    // A pack made again with its own thumbnail as the picture keeps it.
    convertImageFileToPng (target, target);
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (storedSize (target), juce::Rectangle<int> (4, 4));
}

TEST (PackImages, AThumbnailIsDecodedOncePerChangeOfItsFile)
{
    Library lib;
    ThumbnailCache cache;
    const auto drones = writeFile (lib.thumbs().getChildFile ("Drones.png"), pngBytes (juce::Colours::red));
    const auto bass = writeFile (lib.thumbs().getChildFile ("Bass.png"), pngBytes (juce::Colours::blue));
    const auto broken = writeFile (lib.thumbs().getChildFile ("Broken.png"), juce::MemoryBlock ("not a picture", 13));

    // Shown again and again, by every browser opening: each file is decoded once, a refused one too.
    for (int showing = 0; showing < 3; ++showing)
    {
        EXPECT_EQ (cache.get (drones).getPixelAt (1, 1), juce::Colours::red);
        EXPECT_EQ (cache.get (bass).getPixelAt (1, 1), juce::Colours::blue);
        EXPECT_FALSE (cache.get (broken).isValid());
    }
    EXPECT_EQ (cache.decodes(), 3);

    // A new picture in the same file, of another length, and one of the same length written later.
    writeFile (drones, pngBytes (juce::Colours::green, 4096));
    EXPECT_EQ (cache.get (drones).getPixelAt (1, 1), juce::Colours::green);
    const auto before = std::filesystem::last_write_time (drones.getFullPathName().toStdString());
    writeFile (drones, pngBytes (juce::Colours::yellow, 4096));
    std::filesystem::last_write_time (drones.getFullPathName().toStdString(), before + std::chrono::seconds (1));
    EXPECT_EQ (cache.get (drones).getPixelAt (1, 1), juce::Colours::yellow);
    EXPECT_EQ (cache.decodes(), 5);

    // A file that is gone is not shown, and nothing is decoded for it.
    drones.deleteFile();
    EXPECT_FALSE (cache.get (drones).isValid());
    EXPECT_EQ (cache.decodes(), 5);
}

// An import sets each file's modification time back to its archive's, and a reproducible archive
// fixes both that time and, often enough, the thumbnail's length: a re-imported pack with a new
// picture of the same size and time shows the new picture.
TEST (PackImages, AThumbnailReplacedByOneOfTheSameSizeAndTimeShowsTheNewPicture)
{
    Library lib;
    ThumbnailCache cache;
    const auto archiveTime = juce::Time (2021, 2, 3, 4, 5, 6);
    const auto thumbnail = lib.thumbs().getChildFile ("Drums.png");
    juce::Time firstTime;

    for (const auto colour : { juce::Colours::red, juce::Colours::blue, juce::Colours::green })
    {
        SCOPED_TRACE (colour.toDisplayString (false));
        auto entries = Library::packEntries ("Drums");
        entries.push_back ({ "Drums.png", toString (pngBytes (colour, 4096)), {}, archiveTime });
        const auto archive = writeZip (lib.archives().getChildFile ("Drums.zorrin"), entries);
        lib.model().importArchives ({ archive }, true);

        ASSERT_EQ (thumbnail.getSize(), 4096);
        if (firstTime == juce::Time())
            firstTime = thumbnail.getLastModificationTime();
        EXPECT_EQ (thumbnail.getLastModificationTime(), firstTime);
        EXPECT_EQ (cache.get (thumbnail).getPixelAt (1, 1), colour);
    }
    EXPECT_EQ (cache.decodes(), 3);
}

// A picture written over the old one in place keeps its inode, and may keep its length and (set
// back by whatever wrote it) its modification time: only the change time, which no program can
// set back, tells the cache that the file is another picture.
TEST (PackImages, AThumbnailOverwrittenInPlaceWithTheSameLengthAndTimeShowsTheNewPicture)
{
    Library lib;
    ThumbnailCache cache;
    const auto thumbnail = writeFile (lib.thumbs().getChildFile ("Keys.png"), pngBytes (juce::Colours::red, 4096));
    const auto path = thumbnail.getFullPathName().toStdString();
    EXPECT_EQ (cache.get (thumbnail).getPixelAt (1, 1), juce::Colours::red);

    struct stat first {};
    ASSERT_EQ (::stat (path.c_str(), &first), 0);
    const auto yellow = pngBytes (juce::Colours::yellow, 4096);
    ASSERT_EQ (yellow.getSize(), (size_t) first.st_size);

    // The change time moves in steps of the system's clock tick: the write is made again until it
    // lands in another one (the deadline only catches a clock that never moves).
    struct stat now {};
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    do
    {
        const int fd = ::open (path.c_str(), O_WRONLY);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::pwrite (fd, yellow.getData(), yellow.getSize(), 0), (ssize_t) yellow.getSize());
        const struct timespec times[2] = { first.st_atim, first.st_mtim };
        ASSERT_EQ (::futimens (fd, times), 0);
        ::close (fd);
        ASSERT_EQ (::stat (path.c_str(), &now), 0);
        if (now.st_ctim.tv_sec == first.st_ctim.tv_sec && now.st_ctim.tv_nsec == first.st_ctim.tv_nsec)
            juce::Thread::sleep (2);
    } while (now.st_ctim.tv_sec == first.st_ctim.tv_sec && now.st_ctim.tv_nsec == first.st_ctim.tv_nsec
             && juce::Time::getMillisecondCounter() < deadline);

    ASSERT_EQ (now.st_ino, first.st_ino);
    ASSERT_EQ (now.st_size, first.st_size);
    ASSERT_EQ (now.st_mtim.tv_sec, first.st_mtim.tv_sec);
    ASSERT_EQ (now.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
    EXPECT_EQ (cache.get (thumbnail).getPixelAt (1, 1), juce::Colours::yellow);
    EXPECT_EQ (cache.decodes(), 2);
}
