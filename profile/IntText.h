// Public: integer texts of the profile files.
#pragma once

#include <string>
#include <string_view>

/// Reads an integer the way the profile files have always been read: optional leading white space and
/// sign, then decimal digits up to the first other character; a text without digits gives 0; values
/// beyond the 32-bit range give the nearest limit.
int ParseIntText(std::string_view text);

/// "%d".
std::string FormatIntText(int value);
