#include "library/JournalRecord.h"

#include <gtest/gtest.h>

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
