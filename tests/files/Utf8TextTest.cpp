/*
 * Checks that Utf8Text accepts a byte string exactly when it is well-formed UTF-8. Each case goes
 * through both isValid and from, whose optional must be filled for the same cases. Each accepted
 * string must then read back byte for byte.
 */
#include "files/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST (Utf8Text, OnlyWellFormedUtf8IsText)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool valid;
    };

    const std::vector<Case> cases {
        { "empty", "", true },
        { "ASCII", "Kick 01.wav", true },
        { "two-byte", "caf\xc3\xa9", true },
        { "three-byte", "\xe2\x82\xac", true },
        { "four-byte", "\xf0\x9f\x8e\xb9", true },
        { "largest code point", "\xf4\x8f\xbf\xbf", true },
        { "zero byte inside", std::string ("a\0b", 3), true },
        // E0 41 is the sequence whose decoding cuts JUCE's size count short.
        { "lead byte before ASCII", "\xe0\x41", false },
        { "Latin-1", "caf\xe9.wav", false },
        { "sequence cut at the end", "abc\xe2\x82", false },
        { "lone continuation byte", "\x80", false },
        { "overlong slash", "\xc0\xaf", false },
        { "overlong three-byte", "\xe0\x80\xaf", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "FF", "\xff", false },
    };

    for (const auto& c : cases)
    {
        // All cases share one loop, so each failure is labelled with its case name.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Utf8Text::isValid (c.bytes), c.valid);

        const auto text = Utf8Text::from (c.bytes);
        ASSERT_EQ (text.has_value(), c.valid);
        // The read-back goes through a C string, which stops at the first zero byte. Cases holding
        // one are therefore checked for acceptance only.
        if (c.valid && c.bytes.find ('\0') == std::string::npos)
        {
            EXPECT_EQ (std::string (text->toRawUTF8()), c.bytes);
        }
    }
}
