// Internal: saves INI caches on a thread of its own, so that the message path never waits for the disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "service/CProfileReader.h"

namespace VexNamespace {

/// One thread that saves the caches it is asked to save, kCoalesce after the first request: requests
/// that arrive meanwhile or while a save runs are gathered, so a cache changed many times is written
/// once, with its latest content, and the files lag behind by about kCoalesce at most. Under a flood of
/// messages this keeps the saves (and the wake-ups of this thread) to about one per kCoalesce instead of
/// one per message. Replacing a file can take the file system a while (ext4 starts writing back a file
/// renamed over another and may wait for the previous write-back), which the message path never waits for.
///
/// Request may be called from any thread. If the thread cannot be started, Request saves at once.
class CBackgroundSaver {
  public:
    static constexpr std::chrono::milliseconds kCoalesce{50};

    CBackgroundSaver();
    /// Carries out the requests still pending, then ends the thread.
    ~CBackgroundSaver();
    CBackgroundSaver(const CBackgroundSaver&) = delete;
    CBackgroundSaver& operator=(const CBackgroundSaver&) = delete;

    /// Asks for `cache` to be saved soon with the content it has then. The cache must outlive the saver.
    void Request(CProfileReader* cache);

  private:
    void Run();

    std::mutex m_Lock;  // guards the two fields below
    std::vector<CProfileReader*> m_Pending;
    bool m_bStop = false;
    std::condition_variable m_Wake;
    std::thread m_Thread;
};

}  // namespace VexNamespace
