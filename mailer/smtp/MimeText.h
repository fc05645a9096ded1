// Internal: header texts of the MIME message (RFC 2047 words, quoted strings, parameters).
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// `utf8` as "=?utf-8?B?...?=" words of at most 75 characters, each split on a character boundary.
/// Empty text gives no word.
std::vector<std::string> EncodedWords(std::string_view utf8);

/// True when every byte is printable ASCII or a blank.
bool IsPlainAscii(std::string_view text);

/// True when the text holds a control character (below 0x20, or DEL).
bool HasControl(std::string_view text);

/// `text` in double quotes, with "\" and """ escaped.
std::string QuotedString(std::string_view text);
