#include "files/JsonReader.h"

#include "files/RegularFile.h"
#include "files/Utf8Text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Steps over a run of digits; false when more than `allowed` of them follow the leading zeros.
bool skipDigits (const char*& p, const char* end, int allowed) noexcept
{
    while (p < end && *p == '0')
        ++p;

    int count = 0;
    for (; p < end && isDigit (*p); ++p)
        if (++count > allowed)
            return false;

    return true;
}

// Steps over a number starting at a digit, as JUCE reads one: digits, then a fraction, then an
// exponent. False when the integer part or the exponent holds more digits than JUCE's integers
// take. The fraction is cut to 17 significant digits by JUCE itself.
bool skipNumber (const char*& p, const char* end) noexcept
{
    if (! skipDigits (p, end, JsonReader::maxIntegerDigits))
        return false;

    if (p < end && *p == '.')
        for (++p; p < end && isDigit (*p); ++p) {}

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (! skipDigits (p, end, JsonReader::maxExponentDigits))
            return false;
    }

    return true;
}

// Whether JUCE's parser may be given the text. It follows the parser's reading: strings in
// double or single quotes with backslash escapes, a minus sign that skips blanks before its
// number. Wherever the text is malformed the parser stops with an error, so only well-formed
// prefixes need to be read alike; elsewhere this check may refuse more than the parser would.
// The text is well-formed UTF-8, so no byte of a multi-byte character looks like a bracket.
bool isSafeToParse (const char* p, const char* end) noexcept
{
    struct Level
    {
        bool isObject;
        int members;
    };

    std::array<Level, JsonReader::maxNesting> levels {};
    int depth = 0;
    char quote = 0;

    while (p < end)
    {
        const char c = *p;

        if (quote != 0)
        {
            ++p;
            if (c == '\\' && p < end)
                ++p;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (isDigit (c))
        {
            if (! skipNumber (p, end))
                return false;
            continue;
        }

        ++p;

        switch (c)
        {
            case '"':
            case '\'':
                quote = c;
                break;

            case '[':
            case '{':
                if (depth == JsonReader::maxNesting)
                    return false;
                levels[(size_t) depth++] = { c == '{', 1 };
                break;

            case ']':
            case '}':
                if (depth > 0)
                    --depth;
                break;

            case ',':
                if (depth > 0 && levels[(size_t) depth - 1].isObject
                    && ++levels[(size_t) depth - 1].members > JsonReader::maxMembers)
                    return false;
                break;

            case '-':
                // The parser takes whatever follows the sign's blanks as the first digit.
                while (p < end && isBlank (*p))
                    ++p;
                if (p == end || ! isDigit (*p))
                    return false;
                break;

            default:
                break;
        }
    }

    return true;
}

int hexValue (char c) noexcept
{
    if (isDigit (c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The UTF-16 unit of a "\uXXXX" escape starting at p, or -1 when none starts there.
long escapedUnit (const char* p, const char* end) noexcept
{
    if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return -1;

    long unit = 0;
    for (int i = 2; i < 6; ++i)
    {
        const auto digit = hexValue (p[i]);
        if (digit < 0)
            return -1;
        unit = (unit << 4) | digit;
    }
    return unit;
}

bool isHighSurrogate (long unit) noexcept { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (long unit) noexcept { return unit >= 0xdc00 && unit <= 0xdfff; }

void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    char bytes[4] {};
    juce::CharPointer_UTF8 written (bytes);
    written.write (c);
    out.append (bytes, (size_t) (written.getAddress() - bytes));
}

// JUCE's writer puts a character beyond U+FFFF as the escapes of its two UTF-16 halves, and its
// parser makes each escape a character of its own: a name with an emoji would read back as a
// different, ill-formed text. Each escaped pair is given to the parser as the character's own
// UTF-8 bytes, which it reads as one character. A half without its other half stands for no
// character at all: it becomes U+FFFD, the character that stands for one that could not be
// read, so that the rest of the file still reads and no ill-formed text is made. The program
// never writes such a half; another writer or a damaged disk may.
// Strings are found as the parser and isSafeToParse find them; the bytes put in are never ASCII,
// so the result holds the same brackets, quotes and numbers.
std::string joinSurrogateEscapes (std::string_view text)
{
    std::string out;
    out.reserve (text.size());

    const char* p = text.data();
    const char* const end = p + text.size();
    char quote = 0;

    while (p < end)
    {
        const char c = *p;

        if (quote == 0 || c != '\\')
        {
            if (quote == 0 && (c == '"' || c == '\''))
                quote = c;
            else if (quote != 0 && c == quote)
                quote = 0;
            out += c;
            ++p;
            continue;
        }

        const auto unit = escapedUnit (p, end);

        if (isHighSurrogate (unit))
        {
            if (const auto low = escapedUnit (p + 6, end); isLowSurrogate (low))
            {
                appendUtf8 (out, (juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
                p += 12;
                continue;
            }
        }

        if (isHighSurrogate (unit) || isLowSurrogate (unit))
        {
            appendUtf8 (out, 0xfffd);
            p += 6;
            continue;
        }

        // Any other escape goes to the parser as it is; its second character is never a quote
        // that ends the string.
        const auto length = std::min<std::ptrdiff_t> (2, end - p);
        out.append (p, (size_t) length);
        p += length;
    }

    return out;
}
} // namespace

namespace JsonReader
{
juce::var parse (const void* bytes, std::size_t size)
{
    if (bytes == nullptr || size == 0 || size > maxBytes)
        return {};

    std::string_view text (static_cast<const char*> (bytes), size);
    if (text.substr (0, 3) == "\xef\xbb\xbf")
        text.remove_prefix (3);

    // The parser stops at the first zero: nothing after it is read, so nothing after it is checked.
    text = text.substr (0, text.find ('\0'));

    // Validated first: the check below reads bytes, which stand for characters only in UTF-8.
    if (! Utf8Text::isValid (text) || ! isSafeToParse (text.data(), text.data() + text.size()))
        return {};

    const auto converted = Utf8Text::from (joinSurrogateEscapes (text));
    if (! converted)
        return {};

    return juce::JSON::parse (*converted);
}

juce::var readFile (const juce::File& file)
{
    const auto in = RegularFile::open (file);
    if (in == nullptr)
        return {};

    const auto size = in->getTotalLength();
    if (size <= 0 || (juce::uint64) size > maxBytes)
        return {};

    juce::MemoryBlock bytes;
    in->readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    if (in->readFailed())
        return {};
    return parse (bytes.getData(), bytes.getSize());
}
} // namespace JsonReader
