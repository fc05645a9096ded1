// Public: UTF-8 helpers shared by the INI document and the profile store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Every text of the profile store is UTF-8. A line of a profile file holds at most this many bytes
/// (the documents' 4,096-byte line buffer less its terminating NUL); longer lines are cut.
inline constexpr std::size_t kMaxLineBytes = 4095;

/// The number of ASCII bytes at the start of `text`. Looked at eight bytes at a time, since every profile
/// file is scanned with it and is mostly ASCII.
std::size_t AsciiPrefixLength(std::string_view text);

/// `text` cut to at most `maxBytes` bytes without splitting a multi-byte character.
std::string_view CutAtCharBoundary(std::string_view text, std::size_t maxBytes);

/// The first `maxChars` characters (code points) of `text`.
std::string_view FirstChars(std::string_view text, std::size_t maxChars);

/// `text` with every byte that does not belong to a well-formed UTF-8 sequence replaced by U+FFFD, so
/// that what the store hands out is always valid UTF-8.
std::string ToValidUtf8(std::string_view text);
