/*
 * Writes archive bytes to a newly created file, a duplicated descriptor or a memory block, with
 * m_nSize counting bytes still buffered. For descriptors, appends collect in m_sPending and go out
 * once 1 MiB has built up: by pwrite at base plus offset when seekable, by plain write otherwise.
 * WriteAt and Truncate flush first. Close flushes, leaves the descriptor position at the archive
 * end and closes the descriptor.
 */
#include "mailer/zip/ZipOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kFlushSize = 1 << 20;

bool PWriteAll(int fd, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool WriteAllAppend(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

ZipOutput::~ZipOutput() {
    if (m_nFd >= 0)
        ::close(m_nFd);
}

std::unique_ptr<ZipOutput> ZipOutput::ToFile(const std::string& path, ZRESULT& result) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        result = ZR_NOFILE;
        return nullptr;
    }
    std::unique_ptr<ZipOutput> output(new ZipOutput);
    output->m_nFd = fd;
    output->m_bSeekable = true;
    result = ZR_OK;
    return output;
}

std::unique_ptr<ZipOutput> ZipOutput::ToDescriptor(int fd, ZRESULT& result) {
    // The duplicate lets Close leave the caller's descriptor open; it shares that descriptor's
    // file position.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        result = ZR_NODUPH;
        return nullptr;
    }
    std::unique_ptr<ZipOutput> output(new ZipOutput);
    output->m_nFd = copy;
    struct stat info {};
    const off_t position = ::lseek(copy, 0, SEEK_CUR);
    // The archive may start partway into a file: its current position becomes the base. A pipe or
    // socket fails these checks and is written append-only.
    output->m_bSeekable = ::fstat(copy, &info) == 0 && S_ISREG(info.st_mode) && position >= 0;
    output->m_nBase = output->m_bSeekable ? static_cast<std::uint64_t>(position) : 0;
    result = ZR_OK;
    return output;
}

std::unique_ptr<ZipOutput> ZipOutput::ToMemory(void* buffer, std::size_t length, ZRESULT& result) {
    if (length == 0) {
        result = ZR_MEMSIZE;
        return nullptr;
    }
    std::unique_ptr<ZipOutput> output(new ZipOutput);
    // A null buffer gets a block owned by the output; memory never grows, and an Append that does
    // not fit fails.
    if (buffer == nullptr) {
        output->m_ownMemory.resize(length);
        buffer = output->m_ownMemory.data();
    }
    output->m_pMemory = static_cast<char*>(buffer);
    output->m_nCapacity = length;
    output->m_bSeekable = true;
    result = ZR_OK;
    return output;
}

bool ZipOutput::Append(std::string_view bytes) {
    if (m_pMemory != nullptr) {
        if (bytes.size() > m_nCapacity - m_nSize)
            return false;
        std::memcpy(m_pMemory + m_nSize, bytes.data(), bytes.size());
        m_nSize += bytes.size();
        return true;
    }
    if (m_nFd < 0)
        return false;
    m_sPending.append(bytes);
    m_nSize += bytes.size();
    // Bytes stay buffered until 1 MiB is pending.
    return m_sPending.size() < kFlushSize || Flush();
}

bool ZipOutput::Flush() {
    if (m_sPending.empty())
        return true;
    const std::uint64_t start = m_nSize - m_sPending.size();
    const bool ok =
        m_bSeekable ? PWriteAll(m_nFd, m_sPending, m_nBase + start) : WriteAllAppend(m_nFd, m_sPending);
    // Pending bytes are dropped even when the write failed; the false result reports the loss.
    m_sPending.clear();
    return ok;
}

bool ZipOutput::WriteAt(std::uint64_t offset, std::string_view bytes) {
    if (!m_bSeekable || offset + bytes.size() > m_nSize)
        return false;
    if (m_pMemory != nullptr) {
        std::memcpy(m_pMemory + offset, bytes.data(), bytes.size());
        return true;
    }
    // Flushing first puts a range that is still buffered on disk, so it is not rewritten later
    // over the patch.
    return Flush() && PWriteAll(m_nFd, bytes, m_nBase + offset);
}

bool ZipOutput::Truncate(std::uint64_t size) {
    if (!m_bSeekable || size > m_nSize)
        return false;
    if (m_pMemory == nullptr && (!Flush() || ::ftruncate(m_nFd, static_cast<off_t>(m_nBase + size)) != 0))
        return false;
    m_nSize = size;
    return true;
}

bool ZipOutput::Close() {
    if (m_nFd < 0)
        return true;
    bool ok = Flush();
    if (m_bSeekable && ok)
        ok = ::lseek(m_nFd, static_cast<off_t>(m_nBase + m_nSize), SEEK_SET) >= 0;
    ok = ::close(m_nFd) == 0 && ok;
    m_nFd = -1;
    return ok;
}
