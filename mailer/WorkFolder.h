// Public: the run's working folder "quilltemp" and the lock that makes a run its only user.
#pragma once

#include <string>

#include "mailer/RunLog.h"

/// An exclusive lock on the current directory itself, so that two runs sharing it (cron and a hand-started
/// run, whatever their users' runtime folders) never use one working folder at once. Held while the
/// object lives and released by the system when the process ends.
class CurrentDirectoryLock {
  public:
    enum class Result { Locked, HeldByAnother, Failed };

    CurrentDirectoryLock() = default;
    ~CurrentDirectoryLock();
    CurrentDirectoryLock(const CurrentDirectoryLock&) = delete;
    CurrentDirectoryLock& operator=(const CurrentDirectoryLock&) = delete;

    Result Lock();

  private:
    int m_nFd = -1;
};

/// Makes `path` an empty folder of this user with mode 0700: a stale folder of an earlier run is emptied
/// and removed first; a symbolic link or any other entry of that name is removed, never followed; a
/// folder of another user is refused. False with a line printed and logged when it cannot be made so.
bool PrepareWorkFolder(const std::string& path, RunLog& log);

/// Removes the folder and everything in it for good (a daily run must not fill the trash).
void RemoveWorkFolder(const std::string& path);
