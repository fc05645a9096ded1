/*
 * Emulates registry keys on the file system: Locate maps a hive and a backslash-separated subkey
 * to a folder below RegistryRoot, checking each component with IsPlainName, and may create missing
 * folders with fixed modes. An open key holds only its folder path; ReadDword and WriteDword reach
 * value files by name, reading exactly four little-endian bytes or writing them to a temporary
 * file renamed over the value.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"

namespace platform {

namespace {

constexpr const char* kDefaultRoot = "/var/lib/norvale/registry";

// A value or hive name becomes a file or folder name: it may not leave its folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Modes of what the emulation makes, whatever the umask: see RegistryKey::Create().
constexpr mode_t kFolderMode = 02775;
constexpr mode_t kValueMode = 0664;

// Creates one folder if missing.
bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), kFolderMode) == 0) {
        ::chmod(path.c_str(), kFolderMode);  // the umask took bits away; setgid needs chmod anyway
        return true;
    }
    // An existing path counts only if stat, which follows links, finds a folder there.
    if (errno != EEXIST)
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
    // The search starts at 1 so a leading "/" yields no empty prefix: "/a/b/c" makes "/a", "/a/b",
    // then "/a/b/c".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (!MakeFolder(path.substr(0, slash)))
            return false;
    }
    return MakeFolder(path);
}

}  // namespace

std::string RegistryRoot() {
    std::string root = kDefaultRoot;
    if (const char* env = std::getenv("NORVALE_REGISTRY_ROOT"); env && *env)
        root = env;
    // Trailing slashes go but a lone "/" stays: "/x//" becomes "/x".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

bool RegistryKey::Create(const char* hive, const char* subkey) {
    return Locate(hive, subkey, true);
}

bool RegistryKey::Open(const char* hive, const char* subkey) {
    return Locate(hive, subkey, false);
}

bool RegistryKey::Locate(const char* hive, const char* subkey, bool create) {
    Close();
    if (!hive || !subkey || !IsPlainName(hive))
        return false;
    std::string folder = RegistryRoot() + "/" + hive;
    std::string rest = subkey;
    std::size_t start = 0;
    // "<=" lets the part after the last backslash be handled: "A\B" gives parts A and B, while an
    // empty subkey or a trailing backslash yields an empty part and fails.
    while (start <= rest.size()) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string part = rest.substr(start, end - start);
        if (!IsPlainName(part))
            return false;
        folder += "/" + part;
        start = end + 1;
    }
    if (create) {
        if (!MakeFolders(folder))
            return false;
    } else {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    m_sFolder = folder + "/";
    return true;
}

bool RegistryKey::ReadDword(const char* name, std::uint32_t& value) const {
    if (!IsOpen() || !name || !IsPlainName(name))
        return false;
    int fd = ::open((m_sFolder + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // One byte of spare room tells a longer file apart: five bytes read fail the size check like a
    // short file.
    unsigned char bytes[5];
    std::size_t got = 0;
    for (;;) {
        ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == sizeof bytes)
            break;
    }
    ::close(fd);
    if (got != 4)
        return false;
    // Bytes 01 02 03 04 give 0x04030201.
    value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
}

bool RegistryKey::WriteDword(const char* name, std::uint32_t value) const {
    if (!IsOpen() || !name || !IsPlainName(name))
        return false;
    // The temporary name starts with "." so that no value can be named like it.
    std::string temp = m_sFolder + "." + name + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    int error = 0;
    // fchmod sets 0664 whatever mode mkstemp gave the file and whatever the umask.
    bool ok = ::fchmod(fd, kValueMode) == 0 && WriteAll(fd, bytes, sizeof bytes, error) == sizeof bytes;
    // The descriptor is closed even after a failed step, and a failing close also counts as
    // failure.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), (m_sFolder + name).c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}  // namespace platform
