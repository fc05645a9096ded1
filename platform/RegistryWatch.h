// Public: change notification on a registry key.
#pragma once

#include "platform/Event.h"
#include "platform/Registry.h"

namespace platform {

/// inotify on a key's folder. Arm() starts watching; Wait() returns once anything in the folder changed
/// since Arm() (a value written, replaced, removed or its attributes changed), or when `stop` is set.
/// Owned and used by one thread.
class RegistryWatch {
  public:
    enum class Outcome { Changed, Stopped, Failed };

    RegistryWatch() = default;
    ~RegistryWatch();
    RegistryWatch(const RegistryWatch&) = delete;
    RegistryWatch& operator=(const RegistryWatch&) = delete;

    /// Watches `key` from now on, dropping every change seen before. False if the key is closed or the
    /// watch cannot be set.
    bool Arm(const RegistryKey& key);
    /// Blocks until a change since Arm() or a signal of `stop`; consumes the pending change notices, so the
    /// next Wait() waits for a newer change. `stop` is left signalled, so every later Wait() stops too.
    Outcome Wait(Event& stop);

  private:
    void Release();

    int m_nFd = -1;
};

}  // namespace platform
