#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

// Bytes from outside (files, file names, archive entries, a host's state) become text only here.
//
// JUCE 7.0.5's String (CharPointer_UTF8) sizes its copy by decoding and then copies the raw bytes:
// a broken sequence such as E0 41 decodes to a terminating zero early, and the copy runs past the
// end of the allocation. Only well-formed UTF-8 may reach that constructor or anything built on
// it, such as JUCE's directory listing.
namespace Utf8Text
{
// True when the bytes are well-formed UTF-8: every sequence complete, none overlong, no
// surrogates, nothing beyond U+10FFFF.
bool isValid (std::string_view bytes) noexcept;

// The bytes as text, or nothing when they are not well-formed UTF-8.
std::optional<juce::String> from (std::string_view bytes);
} // namespace Utf8Text
