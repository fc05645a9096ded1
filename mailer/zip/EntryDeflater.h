// Internal: one entry's source opened, read to its end and compressed, its bytes handed on in blocks.
#pragma once

#include <zlib.h>

#include <functional>
#include <string>

#include "mailer/zip/SourceReader.h"
#include "mailer/zip/ZipRecords.h"
#include "mailer/zip/ZipResult.h"
#include "mailer/zip/ZipWriter.h"

/// One per worker thread: the deflate state is made once and reset for every entry.
class EntryDeflater {
  public:
    /// Receives each block of the entry's data as it is produced; false stops the entry.
    using Emit = std::function<bool(std::string&& block)>;

    EntryDeflater();
    ~EntryDeflater();
    EntryDeflater(const EntryDeflater&) = delete;
    EntryDeflater& operator=(const EntryDeflater&) = delete;

    /// Opens the source and fills the record's name, method, times, attributes and flags.
    ZRESULT Open(const ZipSource& source, ZipEntryRecord& record);

    /// Reads the opened source to its end; fills CRC, sizes and internal attributes from the bytes
    /// actually read. An entry that turns out empty is stored (a deflated empty entry reads as corrupt).
    ZRESULT Run(ZipEntryRecord& record, const Emit& emit);

  private:
    void CloseSource();

    z_stream m_stream{};
    bool m_bStreamReady = false;
    int m_nFd = -1;
    bool m_bOwnFd = false;
    bool m_bReadAhead = false;
    const unsigned char* m_pMemory = nullptr;  // a memory source; none for a folder
    std::size_t m_nMemoryLength = 0;
    SourceReader m_reader;
};

/// Names that need no flag are plain ASCII; others must be valid UTF-8.
bool IsValidUtf8(const std::string& text);
