// Public: the registry emulation shared by the service and the reporting programs.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Hive names, used as the first folder below the registry root.
inline constexpr const char* kHiveLocalMachine = "HKEY_LOCAL_MACHINE";

/// Root folder of the emulation: $NORVALE_REGISTRY_ROOT when set and not empty, else
/// "/var/lib/norvale/registry". No trailing "/".
std::string RegistryRoot();

/// One key: the folder <root>/<hive>/<subkey with "\" turned into "/">/. A REG_DWORD value is a file
/// in that folder named after the value, holding 4 bytes little-endian; a missing or short file reads as
/// a failed read. Values are replaced atomically (temporary file, then rename), so a reader never sees
/// half a value.
///
/// A key holds no descriptor: an object may be used from several threads for reading and writing values,
/// but Create/Open/Close must not race with other calls on the same object.
class RegistryKey {
  public:
    /// Opens the key, creating its missing folders (create-or-open). The readers that request flushes may
    /// run as other users than the service, in its group (`norvale` once installed): folders made here
    /// get mode 2775 (setgid, so everything below keeps the group of the root) and values 0664, whatever
    /// the umask; nothing is ever writable by every user. Fails on a subkey with empty, "." or ".."
    /// components.
    bool Create(const char* hive, const char* subkey);
    /// Opens an existing key only.
    bool Open(const char* hive, const char* subkey);
    void Close() { m_sFolder.clear(); }
    bool IsOpen() const { return !m_sFolder.empty(); }

    /// Folder of the key with trailing "/"; empty when closed.
    const std::string& Folder() const { return m_sFolder; }

    bool ReadDword(const char* name, std::uint32_t& value) const;
    bool WriteDword(const char* name, std::uint32_t value) const;

  private:
    bool Locate(const char* hive, const char* subkey, bool create);

    std::string m_sFolder;
};

}  // namespace platform
