// Public: writes ZIP archives. Entries are deflated with zlib at level 8 (stored when empty or already
// compressed), on every core when several are added at once, and written in the order they were given.
//
//   ZipArchiveHandle zip = ZipOpenForWriting("report.zip");
//   std::vector<ZRESULT> results = ZipAddEntries(zip.get(), sources);
//   ZRESULT finished = ZipFinish(zip.get());
//
// Each operation also stores its result as the last result (ZipResultText(ZR_RECENT, ...)).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "mailer/zip/ZipResult.h"

/// One entry to add: its name inside the archive (UTF-8, "\" taken as "/") and where its bytes come from.
struct ZipSource {
    enum class Kind { Handle = 1, File = 2, Memory = 3, Folder = 4 };

    std::string name;
    Kind kind = Kind::File;
    std::string path;            // File
    int fd = -1;                 // Handle: read from its position to its end; stays open
    const void* data = nullptr;  // Memory
    std::size_t length = 0;      // Memory

    static ZipSource File(std::string name, std::string path);
    static ZipSource Handle(std::string name, int fd);
    static ZipSource Memory(std::string name, const void* data, std::size_t length);
    static ZipSource Folder(std::string name);
};

struct ZipArchive;
struct ZipArchiveDeleter {
    void operator()(ZipArchive* archive) const;
};
/// Owns the writer; it stays valid after ZipFinish, so that a late addition is refused, not a crash.
using ZipArchiveHandle = std::unique_ptr<ZipArchive, ZipArchiveDeleter>;

/// Creates or truncates the file. Null when it cannot be created (last result 0x00000200).
ZipArchiveHandle ZipOpenForWriting(const std::string& path);
/// Writes through a duplicate of `fd` from its current position; without re-positioning (a pipe), every
/// entry is followed by a data descriptor.
ZipArchiveHandle ZipOpenForWriting(int fd);
/// Writes into `buffer` of `length` bytes (a block of its own when null); length 0 gives 0x00030000.
ZipArchiveHandle ZipOpenForWriting(void* buffer, std::size_t length);

/// Adds one entry.
ZRESULT ZipAddEntry(ZipArchive* archive, const ZipSource& source);

/// Adds the entries in the given order, compressing up to `threads` of them at once (0: one per core).
/// Returns one result per source; a failed entry leaves nothing in the archive and the others go on,
/// except after a write error, which refuses everything that follows (0x00040000).
std::vector<ZRESULT> ZipAddEntries(ZipArchive* archive, const std::vector<ZipSource>& sources,
                                   unsigned threads = 0);

/// Writes the central directory and the end records and closes the output.
ZRESULT ZipFinish(ZipArchive* archive);

/// The bytes of a memory archive written so far (0x00020000 for any other output).
ZRESULT ZipGetMemory(ZipArchive* archive, const char** data, std::size_t* size);
