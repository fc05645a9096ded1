// Public: hands the accepted messages to one record writer on a thread of its own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/PlayerMessage.h"

namespace VexNamespace {

class CRecordBase;

/// Messages accepted together by one intake, shared by every writer's feeder.
using MessageBatch = std::vector<PlayerMessage>;

/// One per record writer. The intakes (UDP thread, main thread) only queue their messages here, so that
/// receiving and the writers' work run on different cores: each writer gets its messages in the order
/// they were queued, on its feeder's thread, as its Write calls.
///
/// Threads: Offer, Flush and SetMessageMax from any thread. The writer is borrowed and must outlive the
/// feeder; the feeder's thread ends in the destructor, after writing what is still queued.
class VX_ModuleFeeder {
  public:
    /// Messages queued (not yet written) beyond which Offer waits: the intake then leaves datagrams to the
    /// kernel's receive buffer rather than growing memory without bound.
    static constexpr std::size_t kMaxQueued = 1 << 16;

    explicit VX_ModuleFeeder(CRecordBase* pRecord);
    ~VX_ModuleFeeder();
    VX_ModuleFeeder(const VX_ModuleFeeder&) = delete;
    VX_ModuleFeeder& operator=(const VX_ModuleFeeder&) = delete;

    /// Queues the batch for the writer, unless none of its messages concerns the writer.
    void Offer(const std::shared_ptr<const MessageBatch>& pBatch);
    /// Waits until every message offered before the call has been written to the writer, then calls the
    /// writer's Flush(bSave).
    void Flush(bool bSave);
    void SetMessageMax(int nMessageMax);

  private:
    void Run();

    CRecordBase* m_pRecord;
    std::mutex m_Lock;                  // guards the fields below
    std::condition_variable m_Work;     // the thread waits for batches
    std::condition_variable m_Written;  // Offer (queue full) and Flush wait for the thread's progress
    std::deque<std::shared_ptr<const MessageBatch>> m_Queue;
    std::uint64_t m_nOffered = 0;  // messages offered so far
    std::uint64_t m_nWritten = 0;  // messages handed to the writer so far
    bool m_bStop = false;
    std::thread m_Thread;
};

}  // namespace VexNamespace
