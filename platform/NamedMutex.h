// Public: a machine-wide named mutex for single-instance programs.
#pragma once

#include <string>

namespace platform {

/// An exclusive, non-blocking flock on "<runtime folder>/<name>.lock", the runtime folder being
/// $XDG_RUNTIME_DIR when set, else /tmp. The lock lives as long as this object (and dies with the process).
class NamedMutex {
  public:
    enum class Result { Created, AlreadyExists, Failed };

    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    /// Created: this object holds the mutex. AlreadyExists: another holder has it. Failed: the lock file
    /// cannot be made (or the name is not a plain file name).
    Result Create(const char* name);
    /// The same lock on the file `path` itself (created if missing, mode 0600, never through a symbolic
    /// link): for a program that guards a folder of its own rather than a name, whatever the runtime
    /// folder. Failed covers every reason other than another holder (no folder, no permission, ...).
    Result CreateAt(const std::string& path);
    void Close();

  private:
    /// Takes the lock on `fd` (-1: the file could not be opened) and keeps the descriptor.
    Result Lock(int fd);

    int m_nFd = -1;
};

}  // namespace platform
