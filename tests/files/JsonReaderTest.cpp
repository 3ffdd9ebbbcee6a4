/*
 * Tests JsonReader's refusals and decoding against hostile and ordinary text: nesting depth,
 * member counts, overlong numbers, exponents, invalid UTF-8, the byte limit, and surrogate
 * escapes. Small helpers build bracketed or many-membered text. Each table case is run under
 * SCOPED_TRACE, and a refusal shows as a void var. Further tests write files to a temporary home
 * and check that readFile and the LibraryFiles and PresetMetadata readers give empty results for
 * the same hostile content. The last two tests check that text juce::JSON writes reads back
 * unchanged and that lone or misordered surrogate halves become U+FFFD.
 */
#include "files/JsonReader.h"

#include "files/HostileFiles.h"
#include "library/LibraryTestSupport.h"
#include "library/PresetMetadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Passes the bytes and their count, not a C string, so text holding a zero byte is given whole.
juce::var parse (const std::string& text)
{
    return JsonReader::parse (text.data(), text.size());
}

std::string nested (int levels)
{
    // Builds `levels` opening brackets followed by as many closing ones, so nested (3) is
    // "[[[]]]", exactly three levels deep.
    return std::string ((size_t) levels, '[') + std::string ((size_t) levels, ']');
}

std::string objectWith (int members)
{
    // Only the first member has no leading comma, so objectWith (2) is {"k0": 0, "k1": 0}.
    std::string text = "{";
    for (int i = 0; i < members; ++i)
        text += (i == 0 ? "\"k" : ", \"k") + std::to_string (i) + "\": 0";
    return text + "}";
}
} // namespace

TEST (JsonReader, RefusesWhatWouldBreakTheParser)
{
    struct Case
    {
        // Names the case in the failure trace.
        const char* what;
        std::string text;
        // Whether the text is expected to give a value rather than a void refusal.
        bool parses;
    };

    // Each limit is tried at its bound and one past it: maxNesting and maxMembers pass, and one
    // more of either fails. Elements of an array are not counted against the member limit.
    // Bracket-like bytes inside either kind of quoted string do not add depth.
    const std::vector<Case> cases {
        { "as deep as allowed", nested (JsonReader::maxNesting), true },
        { "one level deeper", nested (JsonReader::maxNesting + 1), false },
        { "50 KB of brackets", hostile::nestedJson(), false },
        { "deep behind a single-quoted string", hostile::nestedBehindAQuote(), false },
        { "deep objects", [] { std::string t; for (int i = 0; i < 20000; ++i) t += "{\"a\":"; return t; }(), false },
        { "brackets inside strings do not count", "[\"" + hostile::nestedJson() + "\", '" + hostile::nestedJson() + "']", true },
        { "escaped quote keeps the string open", "[\"\\\"" + hostile::nestedJson() + "\"]", true },
        { "members up to the limit", objectWith (JsonReader::maxMembers), true },
        { "one member more", objectWith (JsonReader::maxMembers + 1), false },
        { "array elements are not limited", "[0" + [] { std::string t; for (int i = 0; i < 100000; ++i) t += ",0"; return t; }() + "]", true },
        { "eighteen integer digits", "[123456789012345678]", true },
        { "leading zeros do not count", "[0000000000000000000000001]", true },
        { "nineteen integer digits", "[9999999999999999999]", false },
        { "overlong number in an object", hostile::overlongNumber, false },
        { "overlong number before a fraction", "[12345678901234567890123.5]", false },
        { "overlong negative number", "[-99999999999999999999]", false },
        { "long fraction", "[0.12345678901234567890123456789]", true },
        { "four exponent digits", "[1e-9999]", true },
        { "absurd exponent", hostile::absurdExponent, false },
        { "exponent with leading zeros", "[1.5E+0000000000002]", true },
        { "a sign before something else", "[-x99999999999999999999]", false },
        { "a sign, blanks, then the number", "[- 5]", true },
        { "numbers in strings are text", "[\"123456789012345678901234567890\", \"1e99999999999\"]", true },
        { "invalid UTF-8 in a string", "[\"\xe0\x41\"]", false },
        { "Latin-1 in a string", "[\"caf\xe9\"]", false },
        { "UTF-8 byte-order mark", "\xef\xbb\xbf[1]", true },
        { "text after a zero byte is not read", std::string ("[1]\0\xff", 5), true },
        { "empty", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Acceptance is judged only by the result not being void. The values themselves are
        // checked below.
        EXPECT_EQ (! parse (c.text).isVoid(), c.parses);
    }

    // Eighteen digits must survive exactly as a 64-bit integer, not through a double.
    EXPECT_EQ ((juce::int64) parse ("[123456789012345678]")[0], 123456789012345678LL);
    // Blanks between the sign and the digits are allowed, and the sign still applies.
    EXPECT_EQ ((int) parse ("[- 5]")[0], -5);
    // The byte-order mark is skipped before the object, and the two-byte UTF-8 value decodes to
    // one character.
    EXPECT_EQ (parse ("\xef\xbb\xbf{\"a\": \"\xc3\xa9\"}")["a"].toString(), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));
}

TEST (JsonReader, LargeTextsAreRefusedUnread)
{
    librarytest::TempHome home;

    // Blanks around a small array: the text is valid, only its size is not.
    std::string atLimit (JsonReader::maxBytes, ' ');
    // Replacing the first two blanks keeps the length at exactly maxBytes. overLimit adds one
    // byte, so the two texts straddle the limit by one.
    atLimit.replace (0, 2, "[]");
    const auto overLimit = atLimit + " ";

    EXPECT_TRUE (parse (atLimit).isArray());
    EXPECT_TRUE (parse (overLimit).isVoid());

    const auto file = home.dir.getChildFile ("big.json");
    file.replaceWithData (overLimit.data(), overLimit.size());
    // readFile applies the same byte limit to a file's size as parse applies to text.
    EXPECT_TRUE (JsonReader::readFile (file).isVoid());
    file.replaceWithData (atLimit.data(), atLimit.size());
    EXPECT_TRUE (JsonReader::readFile (file).isArray());

    EXPECT_TRUE (JsonReader::readFile (home.dir.getChildFile ("missing.json")).isVoid());
    // A directory reads as void, like a missing file.
    EXPECT_TRUE (JsonReader::readFile (home.dir).isVoid());
}

// Every library file read through LibraryFiles: a pack's records, its pack record, the
// favourites. A refused file reads like a missing one.
TEST (JsonReader, LibraryFilesRefuseNestedAndOverlongFiles)
{
    librarytest::TempHome home;
    const auto file = home.dir.getChildFile ("metadata.json");

    for (const auto& text : { hostile::nestedJson(), hostile::nestedBehindAQuote(),
                              "[" + hostile::overlongNumber + "]", "[\"a/b\", " + hostile::absurdExponent + "]" })
    {
        // The same file is overwritten for each hostile text, so every reader sees only that text.
        file.replaceWithData (text.data(), text.size());
        EXPECT_TRUE (LibraryFiles::readJson (file).isVoid());
        EXPECT_EQ (LibraryFiles::readArray (file).size(), 0);
        EXPECT_TRUE (LibraryFiles::readFavourites (file).isEmpty());
        EXPECT_TRUE (PresetMetadata::readAll (file).isEmpty());
    }
}

// juce::JSON writes a character beyond U+FFFF as the escapes of its two UTF-16 halves: each text
// the program writes, as a value or as a member's name, reads back as it was.
TEST (JsonReader, TextsReadBackAsJuceWroteThem)
{
    // The texts include characters beyond U+FFFF, U+FFFD itself and the highest code point. The
    // last text holds a literal backslash-u sequence, which must stay text after being written and
    // read.
    const char* const texts[] = {
        "Pads", "déjà vu", "日本語", "\xef\xbf\xbd", "🎹 Pads", "🎵 tone.wav", "𝄞", "\xf4\x8f\xbf\xbf",
        "a🎹🎵b \"q\" \\ud83c\\udfb9 𝄞/é\n",
    };

    for (const auto* bytes : texts)
    {
        const auto text = juce::String::fromUTF8 (bytes);
        SCOPED_TRACE (bytes);

        auto object = std::make_unique<juce::DynamicObject>();
        // The text serves both as the property name and as the only array element, so names and
        // values are both checked.
        object->setProperty (juce::Identifier (text), juce::Array<juce::var> { text });
        const juce::var value (object.release());

        // Both compact and pretty-printed output must read back.
        for (const auto& written : { juce::JSON::toString (value, true), juce::JSON::toString (value, false) })
        {
            const std::string utf8 (written.toRawUTF8());
            const auto read = parse (utf8);
            ASSERT_TRUE (read.getDynamicObject() != nullptr) << utf8;
            // The object's only property name must come back equal to the text.
            EXPECT_EQ (read.getDynamicObject()->getProperties().getName (0).toString(), text) << utf8;
            EXPECT_EQ (read[juce::Identifier (text)][0].toString(), text) << utf8;
        }
    }
}

// The halves as another writer may put them: either case, single quotes, and a half without its
// other half, which reads as U+FFFD rather than as text that is not UTF-8.
TEST (JsonReader, SurrogateEscapesReadAsOneCharacterOrAsAReplacement)
{
    struct Case
    {
        const char* text;
        const char* reads;
    };

    // Case table: a lone high half, a lone low half, a high half followed by another high half, a
    // high half followed by a non-surrogate escape, and a reversed pair each yield U+FFFD for each
    // bad half. A doubled backslash leaves the sequence as plain text.
    const Case cases[] = {
        { R"(["\uD83C\uDFB9 Pads"])", "🎹 Pads" },
        { R"(['\ud834\udd1e'])", "𝄞" },
        { R"(["\udbff\udfff"])", "\xf4\x8f\xbf\xbf" },
        { R"(["\ud83c"])", "\xef\xbf\xbd" },
        { R"(["\udfb9 x"])", "\xef\xbf\xbd x" },
        { R"(["\ud83c\ud83c\udfb9"])", "\xef\xbf\xbd🎹" },
        { R"(["\ud83c\u0041"])", "\xef\xbf\xbd" "A" },
        { R"(["\ud83c\n"])", "\xef\xbf\xbd\n" },
        { R"(["\udfb9\ud83c"])", "\xef\xbf\xbd\xef\xbf\xbd" },
        { R"(["\\ud83c\\udfb9"])", R"(\ud83c\udfb9)" },
        { R"(["\\\ud83c\udfb9"])", "\\🎹" },
        { R"(["'\ud83c\udfb9'"])", "'🎹'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto read = parse (c.text);
        // The array must parse even where halves are unpaired; only the text differs.
        ASSERT_TRUE (read.isArray());
        EXPECT_EQ (read[0].toString(), juce::String::fromUTF8 (c.reads));
    }

    // Escaped halves in a member's name are joined into one character too.
    EXPECT_EQ ((int) parse (R"({"\ud83c\udfb5 tone": 1})")[juce::Identifier (juce::String::fromUTF8 ("🎵 tone"))], 1);

    // Cut short, the escapes are as broken as they were.
    for (const auto* broken : { R"(["\ud83c\udfb"])", R"(["\ud83c)", R"(["\ud8)" })
        EXPECT_TRUE (parse (broken).isVoid()) << broken;
}
