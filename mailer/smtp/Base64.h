// Public: Base64 (RFC 4648 alphabet, "=" fill) for the SMTP dialogue and the attachments.
#pragma once

#include <string>
#include <string_view>

/// The bytes in Base64 on one line, no line breaks; the empty text stays empty.
std::string Base64Encode(std::string_view bytes);

/// The bytes in Base64 for a MIME body part: CR LF after every 76 characters and one more at the very
/// end, so a length that is a multiple of 57 bytes ends with an empty line and 0 bytes give one CR LF.
std::string Base64EncodeLines(std::string_view bytes);
