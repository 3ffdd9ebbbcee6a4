#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The one way the program reads JSON: every file and state it reads comes through here.
//
// juce::JSON::parse is not safe on hostile text: it descends on the call stack once per level of
// nesting (about 50,000 brackets overflow it), its integers and exponents overflow with too many
// digits, and its objects cost time quadratic in their member count. A text is checked for all of
// these before the parser sees it; one that fails is refused whole, like one that does not parse.
namespace JsonReader
{
// Larger texts are refused unread. The largest the program writes (a pack's records) stays far
// below.
inline constexpr std::size_t maxBytes = std::size_t (4) << 20;

// Levels of arrays and objects; a state is four deep.
inline constexpr int maxNesting = 64;

// Members of one object; a state holds a few hundred.
inline constexpr int maxMembers = 16384;

// Digits of an integer part after its leading zeros, and of an exponent: JUCE accumulates the
// first in a 64-bit and the second in a 32-bit integer.
inline constexpr int maxIntegerDigits = 18;
inline constexpr int maxExponentDigits = 4;

// The parsed text, or a void var when the bytes are refused (too large, not UTF-8, beyond the
// limits above) or do not parse. A UTF-8 byte-order mark is skipped; the text ends at the first
// zero byte, as it does for the parser. An escaped UTF-16 surrogate pair (what juce::JSON writes
// for a character beyond U+FFFF) reads as its one character; an escaped half without its other
// half reads as U+FFFD.
juce::var parse (const void* bytes, std::size_t size);

// The parsed content of a regular file, or a void var when it is missing, not a regular file,
// unreadable, larger than maxBytes or refused as above.
juce::var readFile (const juce::File& file);
} // namespace JsonReader
