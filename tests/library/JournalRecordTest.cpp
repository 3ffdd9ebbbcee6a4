#include "library/JournalRecord.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

namespace
{
// The line's bytes in a heap block of exactly their size, as a record read from the disk holds
// them: a read past the end is caught by the address sanitizer.
std::optional<JournalRecord::ProvenLine> proven (const std::string& bytes)
{
    const auto block = std::make_unique<char[]> (bytes.size());
    std::copy (bytes.begin(), bytes.end(), block.get());
    return JournalRecord::provenLine (block.get(), bytes.size());
}

std::string lineWithoutNewline (int number)
{
    const auto line = JournalRecord::numberedLine (number, { "absent", juce::Array<juce::var> { "presets", "Pads/Warm.orrin" } });
    return line.dropLastCharacters (1).toStdString();
}
} // namespace

TEST (JournalRecord, ANumberedLineProvesItselfAndNothingElseDoes)
{
    const auto whole = lineWithoutNewline (12);
    const auto read = proven (whole);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->number, 12);
    EXPECT_EQ (read->json, R"(["absent", ["presets", "Pads/Warm.orrin"]])");

    // Every byte changed, and every end cut short, fails its checksum or its form.
    for (size_t at = 0; at < whole.size(); ++at)
    {
        auto changed = whole;
        changed[at] = (char) (changed[at] ^ 0x01);
        EXPECT_FALSE (proven (changed).has_value()) << "byte " << at << " changed";
        EXPECT_FALSE (proven (whole.substr (0, at)).has_value()) << "cut at " << at;
    }
}

TEST (JournalRecord, BytesThatAreNotUtf8NeverBecomeTextOfALine)
{
    // A sequence cut short (a lead byte of three without what follows) at every place of a line,
    // the one before the tab of its number above all: nothing is read past the line, and no line
    // proves itself.
    for (const auto number : { 3, 12, 345 })
    {
        const auto whole = lineWithoutNewline (number);
        for (size_t at = 0; at < whole.size(); ++at)
            for (const char lead : { '\xE0', '\xF0', '\xC3' })
            {
                auto changed = whole;
                changed[at] = lead;
                EXPECT_FALSE (proven (changed).has_value()) << "byte " << at << " of line " << number;
                changed.insert (at, 1, lead);
                EXPECT_FALSE (proven (changed).has_value()) << "byte inserted at " << at << " of line " << number;
            }
    }
}

// A write of the record cut short (the disk full for a moment) is taken back: the record ends on
// its last whole line, the failure says the disk is full, and the lines written after it take the
// numbers the lost ones would have had, so that the record reads back whole.
TEST (JournalRecord, AWriteCutShortIsTakenBackAndTheLinesAfterItAreNumberedOn)
{
    const juce::TemporaryFile temporary;
    const auto& record = temporary.getFile();
    const auto path = [] (const char* name) { return juce::var (juce::Array<juce::var> { "presets", name }); };

    JournalRecord::Appender appender;
    ASSERT_TRUE (appender.create (record));
    appender.add ({ "operation", "renaming the pack \"Pads\"" });
    ASSERT_TRUE (appender.write());
    const auto whole = record.getSize();
    {
        const librarytest::FileSizeLimit full ((rlim_t) whole + 8);
        appender.add ({ "absent", path ("Pads/Warm.orrin") });
        appender.add ({ "absent", path ("Pads/Still.orrin") });
        errno = 0;
        EXPECT_FALSE (appender.write());
        // The limit stands in for a full disk: the write that takes nothing more gives its reason.
        EXPECT_TRUE (errno == ENOSPC || errno == EFBIG) << errno;
    }
    EXPECT_EQ (record.getSize(), whole);

    EXPECT_EQ (appender.add ({ "absent", path ("Keys/Cold.orrin") }), 1);
    ASSERT_TRUE (appender.write());
    appender.close();

    const auto lines = JournalRecord::readLines (record);
    EXPECT_FALSE (lines.damaged);
    ASSERT_EQ (lines.entries.size(), 2u);
    EXPECT_EQ (lines.entries[1].first, 1);
    EXPECT_EQ (lines.entries[1].second[1][1].toString(), "Keys/Cold.orrin");
    EXPECT_EQ (lines.nextLine, 2);
}
