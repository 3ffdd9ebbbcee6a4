#include "files/RegularFile.h"
#include "files/AudioFileTestSupport.h"
#include "files/CheckedAudioFile.h"
#include "files/ImageReader.h"
#include "files/JsonReader.h"
#include "library/PackImages.h"
#include "library/PackTestSupport.h"
#include "library/SamplePlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace quenloft_test;

namespace
{
juce::MemoryBlock wavBytes (const TempFolder& folder)
{
    const auto file = folder.file ("made.wav");
    writeWav (file, makeSquare (2, 4800, 0.25f));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    file.deleteFile();
    return bytes;
}
} // namespace

// Every reader of files from outside opens the file once and reads what it opened: a FIFO that
// another program puts in the file's place after any look at the path (here: just before the
// open) is refused at once, where opening it by path again would wait for a writer for ever.
TEST (RegularFile, AFifoPutInTheFilesPlaceBeforeTheOpenIsRefusedAtOnce)
{
    TempFolder folder;
    juce::AudioFormatManager formats;
    CheckedAudioFile::registerFormats (formats);
    SamplePlayer player;
    player.prepareToPlay (512, 48000.0);
    const auto other = folder.file ("other.bin");
    other.replaceWithText ("same bytes");

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        // Whether the reader took the file.
        std::function<bool (const juce::File&)> reads;
    };

    const std::vector<Case> cases {
        { "picture.png", packtest::pngBytes (juce::Colours::red), [] (const juce::File& f) { return ImageReader::read (f, ImageReader::Role::thumbnail).ok(); } },
        { "thumbnail.png", packtest::pngBytes (juce::Colours::red), [] (const juce::File& f) { return ThumbnailCache().get (f).isValid(); } },
        { "sample.wav", wavBytes (folder), [&] (const juce::File& f) { return CheckedAudioFile::readWhole (formats, f).refusal.isEmpty(); } },
        { "audition.wav", wavBytes (folder),
          [&] (const juce::File& f)
          {
              player.playFileExclusive (f);
              return player.transport.isPlaying();
          } },
        { "record.json", juce::MemoryBlock ("{\"a\": 1}", 8), [] (const juce::File& f) { return JsonReader::readFile (f).isObject(); } },
        { "copied.wav", juce::MemoryBlock ("same bytes", 10),
          [&] (const juce::File& f)
          {
              const auto copy = folder.file ("copy.wav");
              const bool copied = RegularFile::copy (f, copy) && RegularFile::sameContent (copy, other);
              copy.deleteFile();
              return copied;
          } },
        { "compared.wav", juce::MemoryBlock ("same bytes", 10), [&] (const juce::File& f) { return RegularFile::sameContent (other, f); } },
        { "Drums.zorrin", packtest::zipBytes (packtest::Library::packEntries ("Drums")),
          [] (const juce::File& f)
          {
              packtest::Library lib;
              lib.model().importArchives ({ f }, false);
              return lib.root().getChildFile ("Drums/Lead.orrin").existsAsFile();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.name);
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        ASSERT_TRUE (c.reads (file));

        bool swapped = false;
        {
            const RegularFile::ScopedBeforeOpen seam ([&] (const juce::File& opening)
            {
                if (opening != file || swapped)
                    return;
                swapped = file.deleteFile() && ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0;
            });
            EXPECT_FALSE (withinAMinute (file, [&] { return c.reads (file); }));
        }
        EXPECT_TRUE (swapped);
        file.deleteFile();
    }
}

// A copy that the system cuts short (a disk filling up) is no copy: nothing stays of it.
TEST (RegularFile, ACopyTheSystemCutsShortIsNotKept)
{
    TempFolder folder;
    const auto source = folder.file ("source.wav");
    source.replaceWithText (juce::String::repeatedString ("x", 1000));
    const auto target = folder.file ("target.wav");
    {
        const librarytest::FileSizeLimit limit (100);
        EXPECT_FALSE (RegularFile::copy (source, target));
    }
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (RegularFile::copy (source, target));
    EXPECT_EQ (target.getSize(), 1000);
}

// The stream reads the file as it was when opened: what is appended later is not read, and a file
// cut short fails its reads below the length it had.
TEST (RegularFile, ReadsTheFileAsLongAsItWasWhenOpened)
{
    TempFolder folder;
    const auto file = folder.file ("grows.bin");
    file.replaceWithText ("0123456789");

    auto in = RegularFile::open (file);
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (in->getTotalLength(), 10);
    file.appendText ("more");
    EXPECT_EQ (in->readEntireStreamAsString(), "0123456789");

    // The stream itself stops there, not only a caller that sizes its reads from the length: a
    // read asked for more gets what the file held, and nothing more after it.
    in->setPosition (6);
    char read[16];
    std::memset (read, '.', sizeof (read));
    EXPECT_EQ (in->read (read, (int) sizeof (read)), 4);
    EXPECT_EQ (juce::String (read, sizeof (read)), "6789............");
    EXPECT_EQ (in->read (read, (int) sizeof (read)), 0);
    EXPECT_TRUE (in->isExhausted());

    const auto shrinking = folder.file ("shrinks.bin");
    shrinking.replaceWithText ("0123456789");
    in = RegularFile::open (shrinking);
    ASSERT_NE (in, nullptr);
    ASSERT_EQ (::truncate (shrinking.getFullPathName().toRawUTF8(), 4), 0);
    char bytes[10] {};
    EXPECT_EQ (in->read (bytes, 10), 4);
    EXPECT_LT (in->getPosition(), in->getTotalLength());
    EXPECT_FALSE (in->readFailed());

    RegularFile::Failure failure;
    EXPECT_EQ (RegularFile::open (folder.file ("missing.bin"), &failure), nullptr);
    EXPECT_EQ (failure, RegularFile::Failure::missing);
    EXPECT_EQ (RegularFile::open (folder.dir, &failure), nullptr);
    EXPECT_EQ (failure, RegularFile::Failure::notRegular);
}
