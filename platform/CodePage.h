// Public: conversion from the legacy 8-bit code page to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The iconv name of the legacy 8-bit code page: QUILL_CODEPAGE when set and known to iconv, else "CP1252".
std::string LegacyCodePage();

/// Converts text in the legacy 8-bit code page to UTF-8. A byte the code page leaves undefined becomes the
/// code point of the same value (as the Windows conversion does for Windows-1252), so no byte is lost.
std::string CodePageToUtf8(std::string_view text);

}  // namespace platform
