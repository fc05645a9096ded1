// Internal: saves INI caches on a thread of its own, so that the message path never waits for the disk.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace VexNamespace {

class CProfileReader;

/// One thread that calls Save on the caches it is asked to save. Requests that arrive while a save runs
/// are gathered, so a cache changed many times meanwhile is written once, with its latest content.
/// Request may be called from any thread. If the thread cannot be started, Request saves at once.
class CBackgroundSaver {
  public:
    CBackgroundSaver();
    /// Carries out the requests still pending, then ends the thread.
    ~CBackgroundSaver();
    CBackgroundSaver(const CBackgroundSaver&) = delete;
    CBackgroundSaver& operator=(const CBackgroundSaver&) = delete;

    /// Asks for `cache` to be saved soon. The cache must outlive the saver.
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
