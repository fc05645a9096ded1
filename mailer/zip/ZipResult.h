// Public: the result codes of the ZIP writer and their fixed English texts.
#pragma once

#include <cstddef>
#include <cstdint>

using ZRESULT = std::uint32_t;

inline constexpr ZRESULT ZR_OK = 0x00000000;
inline constexpr ZRESULT ZR_NODUPH = 0x00000100;
inline constexpr ZRESULT ZR_NOFILE = 0x00000200;
inline constexpr ZRESULT ZR_NOALLOC = 0x00000300;
inline constexpr ZRESULT ZR_WRITE = 0x00000400;
inline constexpr ZRESULT ZR_READ = 0x00000800;
inline constexpr ZRESULT ZR_ARGS = 0x00010000;
inline constexpr ZRESULT ZR_NOTMMAP = 0x00020000;
inline constexpr ZRESULT ZR_MEMSIZE = 0x00030000;
inline constexpr ZRESULT ZR_FAILED = 0x00040000;
inline constexpr ZRESULT ZR_ENDED = 0x00050000;
inline constexpr ZRESULT ZR_MISSIZE = 0x00060000;
inline constexpr ZRESULT ZR_ZMODE = 0x00080000;
inline constexpr ZRESULT ZR_NOTINITED = 0x01000000;
inline constexpr ZRESULT ZR_SEEK = 0x02000000;
inline constexpr ZRESULT ZR_NOCHANGE = 0x04000000;
inline constexpr ZRESULT ZR_FLATE = 0x05000000;

/// Asks ZipResultText for the text of the last result that any writer operation stored.
inline constexpr ZRESULT ZR_RECENT = 0x00000001;

/// Copies the code's text into `buffer` (cut to size - 1 characters and NUL-terminated) and returns the
/// full length of the text; with no buffer it only returns the length.
std::size_t ZipResultText(ZRESULT code, char* buffer, std::size_t size);

/// The result that the last writer operation of any thread stored.
ZRESULT ZipLastResult();

/// Stores `code` as the last result and returns it.
ZRESULT ZipStoreResult(ZRESULT code);
