// Public: an auto-reset event that threads signal and wait on.
#pragma once

namespace platform {

/// An eventfd: Set() from any thread; a wait that sees it signalled resets it, so one Set wakes one wait.
/// The descriptor can be watched with poll() together with other descriptors.
class Event {
  public:
    Event();
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool IsValid() const { return m_nFd >= 0; }
    void Set();
    /// Takes the signal if it is set; never blocks.
    bool TryReset();
    /// Blocks until signalled (then resets it) or `timeoutMs` passes (-1: no time-out). True if signalled.
    bool Wait(int timeoutMs = -1);
    int Descriptor() const { return m_nFd; }

  private:
    int m_nFd;
};

}  // namespace platform
