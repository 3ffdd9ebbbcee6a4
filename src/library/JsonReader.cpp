#include "library/JsonReader.h"

#include "library/RegularFile.h"
#include "library/Utf8Text.h"

#include <array>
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

    // Converted first: the check below reads bytes, which stand for characters only in UTF-8.
    const auto converted = Utf8Text::from (text);
    if (! converted || ! isSafeToParse (text.data(), text.data() + text.size()))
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
