// Public: progress and cancel for long report work, without any GUI. The desktop program adapts it to its
// progress dialog; the mailer passes none.
#pragma once

#include <cstdint>

class ReportProgress {
  public:
    virtual ~ReportProgress() = default;

    /// Called once before the work with the number of steps it will take.
    virtual void SetRange(std::int64_t total) = 0;

    /// One step done. False when the user has cancelled: the caller stops at once.
    virtual bool Step() = 0;

    /// Asked now and then inside a long step (every few thousand lines) without advancing.
    /// False when the user has cancelled.
    virtual bool KeepGoing() = 0;
};
