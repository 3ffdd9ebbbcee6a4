/*
 * Checks that bytes are well-formed UTF-8 by decoding each sequence's code point, and only then
 * converts them to a juce::String.
 */
#include "files/Utf8Text.h"

namespace Utf8Text
{
bool isValid (std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto* const end = p + bytes.size();

    while (p < end)
    {
        const unsigned lead = *p++;
        if (lead < 0x80)
            continue;

        int following = 0;
        unsigned codePoint = 0;
        unsigned smallest = 0;

        // A continuation byte (0x80 to 0xBF) or a byte of 0xF8 or above as a lead falls through to
        // the refusal below.
        if ((lead & 0xe0) == 0xc0)
        {
            following = 1;
            codePoint = lead & 0x1f;
            smallest = 0x80;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            following = 2;
            codePoint = lead & 0x0f;
            smallest = 0x800;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            following = 3;
            codePoint = lead & 0x07;
            smallest = 0x10000;
        }
        else
        {
            return false;
        }

        // A sequence cut off by the end of the bytes, such as a lone E0, is refused.
        if (end - p < following)
            return false;

        for (int i = 0; i < following; ++i)
        {
            const unsigned next = *p++;
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        // Worked cases: C0 80 decodes to 0, below 0x80, so it is overlong; ED A0 80 gives 0xD800,
        // a surrogate; F4 90 80 80 gives 0x110000, too large.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;
    }

    return true;
}

std::optional<juce::String> from (std::string_view bytes)
{
    if (! isValid (bytes))
        return std::nullopt;

    // The sized conversion copies the bytes as they are; they are known to be well-formed now.
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}
} // namespace Utf8Text
