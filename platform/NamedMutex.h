// Public: a machine-wide named mutex for single-instance programs.
#pragma once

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
    void Close();

  private:
    int m_nFd = -1;
};

}  // namespace platform
