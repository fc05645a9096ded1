/*
 * Delivers one source's bytes as blocks while keeping a running CRC-32 and byte count. Blocks come
 * either from the caller's thread in 64 KiB pieces or from a thread filling a four-slot ring of 1
 * MiB pieces. Start resets the counters and may launch ReadAhead, Next takes blocks (and on the
 * ring path gives slots back), and Stop sets m_bStop and joins. Fill alone updates the CRC and
 * size, for both paths.
 */
#include "mailer/zip/SourceReader.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

namespace {

// Small blocks on the caller's thread keep a page's buffer small; large ones ahead make fewer hand-offs.
constexpr std::size_t kInlineBlock = 64 * 1024;
constexpr std::size_t kAheadBlock = 1024 * 1024;

}  // namespace

SourceReader::~SourceReader() {
    Stop();
}

void SourceReader::Reset() {
    Stop();
    // crc32 with a null buffer returns the CRC's initial value.
    m_nCrc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    m_nSize = 0;
    m_bFailed = false;
    m_bInlineEnded = false;
    m_nFilled = m_nTaken = m_nReleased = 0;
    m_bEnded = m_bStop = false;
}

void SourceReader::Start(int fd, bool readAhead) {
    Reset();
    m_nFd = fd;
    m_pMemory = nullptr;
    m_nMemoryLeft = 0;
    if (readAhead)
        m_thread = std::thread([this] { ReadAhead(); });
}

void SourceReader::Start(const unsigned char* data, std::size_t length, bool readAhead) {
    Reset();
    m_nFd = -1;
    m_pMemory = data;
    m_nMemoryLeft = length;
    if (readAhead)
        m_thread = std::thread([this] { ReadAhead(); });
}

void SourceReader::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Memory is handed out in place with no copy; a read interrupted by EINTR is retried, and a failed
// read adds nothing to the CRC or the size.
long SourceReader::Fill(Block& slot, std::vector<unsigned char>& buffer, std::size_t limit) {
    long n = 0;
    if (m_nFd < 0) {
        n = static_cast<long>(std::min(m_nMemoryLeft, limit));
        slot.data = m_pMemory;
        m_pMemory += n;
        m_nMemoryLeft -= static_cast<std::size_t>(n);
    } else {
        buffer.resize(limit);
        do
            n = static_cast<long>(::read(m_nFd, buffer.data(), limit));
        while (n < 0 && errno == EINTR);
        slot.data = buffer.data();
    }
    slot.size = n > 0 ? static_cast<std::size_t>(n) : 0;
    m_nCrc = static_cast<std::uint32_t>(crc32(m_nCrc, slot.data, static_cast<uInt>(slot.size)));
    m_nSize += slot.size;
    return n;
}

void SourceReader::ReadAhead() {
    for (std::size_t index = 0;; ++index) {
        {
            std::unique_lock lock(m_mutex);
            // The thread may run at most kSlots ahead of what was released: with m_nReleased 2 it
            // fills indices 2 to 5, and index 6 waits.
            m_changed.wait(lock, [&] { return m_bStop || index < m_nReleased + kSlots; });
            if (m_bStop)
                return;
        }
        Block& slot = m_slots[index % kSlots];
        const long n = Fill(slot, m_buffers[index % kSlots], kAheadBlock);
        {
            std::lock_guard lock(m_mutex);
            if (n > 0) {
                m_nFilled = index + 1;
            } else {
                m_bFailed = n < 0;
                m_bEnded = true;
            }
        }
        m_changed.notify_all();
        if (n <= 0)
            return;
    }
}

bool SourceReader::Next(Block& block) {
    if (!m_thread.joinable()) {
        if (m_bInlineEnded)
            return false;
        const long n = Fill(m_inlineBlock, m_inline, kInlineBlock);
        m_bFailed = n < 0;
        m_bInlineEnded = n <= 0;
        block = m_inlineBlock;
        return n > 0;
    }
    std::unique_lock lock(m_mutex);
    // The previous block is valid only until this call, so every slot taken so far is given back,
    // which wakes a thread that is waiting for room.
    m_nReleased = m_nTaken;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_nTaken < m_nFilled || m_bEnded; });
    // Blocks filled before the end or an error are still handed out; false comes only once the
    // ring is empty.
    if (m_nTaken == m_nFilled)
        return false;
    block = m_slots[m_nTaken++ % kSlots];
    return true;
}
