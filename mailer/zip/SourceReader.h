// Internal: one entry's bytes, read in blocks and checksummed. A large source is read ahead on a thread of
// its own, so that the thread deflating it does nothing else (deflate is the whole cost of a large entry, and
// its stream cannot be shared out); a small one is read on the caller's thread, where a thread would cost
// more than it saves.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class SourceReader {
  public:
    struct Block {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
    };

    SourceReader() = default;
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    /// Reads `fd` (not taken over) from its position to its end. Read ahead only when `readAhead`: the
    /// descriptor must then be one whose reads end (a regular file), since Stop waits for the thread.
    void Start(int fd, bool readAhead);
    /// Hands out `length` bytes at `data` in place; the thread, when `readAhead`, only checksums them.
    void Start(const unsigned char* data, std::size_t length, bool readAhead);

    /// The next block, valid until the next call. False at the end, or after a read error (Failed()).
    bool Next(Block& block);
    /// Ends the reading, early or not; waits for the thread. Start may follow.
    void Stop();

    /// After Next gave false: whether a read failed.
    bool Failed() const { return m_bFailed; }
    /// After Next gave false: CRC-32 and count of every byte handed out.
    std::uint32_t Crc() const { return m_nCrc; }
    std::uint64_t Size() const { return m_nSize; }

  private:
    // Four blocks in the ring: the one being deflated and three read ahead, 4 MiB per large entry.
    static constexpr std::size_t kSlots = 4;

    /// Reads the next block of at most `limit` bytes into `slot` (through `buffer` for a descriptor) and
    /// counts it; 0 at the end, -1 on a read error.
    long Fill(Block& slot, std::vector<unsigned char>& buffer, std::size_t limit);
    void ReadAhead();
    void Reset();

    int m_nFd = -1;
    const unsigned char* m_pMemory = nullptr;
    std::size_t m_nMemoryLeft = 0;
    std::uint32_t m_nCrc = 0;
    std::uint64_t m_nSize = 0;
    bool m_bFailed = false;

    // Read on the caller's thread.
    std::vector<unsigned char> m_inline;
    Block m_inlineBlock;
    bool m_bInlineEnded = false;

    // Read ahead: the thread fills slots [m_nReleased, m_nReleased + kSlots); the caller has taken those
    // before m_nTaken and gives back all but the last one it took on its next call.
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<std::vector<unsigned char>, kSlots> m_buffers;
    std::array<Block, kSlots> m_slots;
    std::size_t m_nFilled = 0, m_nTaken = 0, m_nReleased = 0;
    bool m_bEnded = false, m_bStop = false;
};
