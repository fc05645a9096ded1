// Internal: where an archive goes: a file it creates, a descriptor it was given, or a memory block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mailer/zip/ZipResult.h"

/// Offsets are counted from the start of the archive (for a given descriptor, its position when opened).
/// Appends are buffered; every failure is reported by the call that meets it.
class ZipOutput {
  public:
    ~ZipOutput();
    ZipOutput(const ZipOutput&) = delete;
    ZipOutput& operator=(const ZipOutput&) = delete;

    /// Creates or truncates the file. Null with `result` set when it cannot be created.
    static std::unique_ptr<ZipOutput> ToFile(const std::string& path, ZRESULT& result);
    /// Writes through a duplicate of `fd`; re-positionable when it is a regular file.
    static std::unique_ptr<ZipOutput> ToDescriptor(int fd, ZRESULT& result);
    /// Writes into `buffer` of `length` bytes, or into a block of its own of that length when null.
    static std::unique_ptr<ZipOutput> ToMemory(void* buffer, std::size_t length, ZRESULT& result);

    bool Append(std::string_view bytes);
    /// Overwrites bytes already written (re-positionable outputs only).
    bool WriteAt(std::uint64_t offset, std::string_view bytes);
    /// Drops everything from `size` on (re-positionable outputs only).
    bool Truncate(std::uint64_t size);
    bool Close();

    std::uint64_t Size() const { return m_nSize; }
    bool Seekable() const { return m_bSeekable; }
    bool IsMemory() const { return m_pMemory != nullptr; }
    const char* Memory() const { return m_pMemory; }

  private:
    ZipOutput() = default;
    bool Flush();

    int m_nFd = -1;
    std::uint64_t m_nBase = 0;  // descriptor position of the archive start
    std::uint64_t m_nSize = 0;  // bytes of the archive, buffered ones included
    bool m_bSeekable = false;
    std::string m_sPending;  // appended bytes not yet written to the descriptor
    char* m_pMemory = nullptr;
    std::size_t m_nCapacity = 0;
    std::vector<char> m_ownMemory;
};
