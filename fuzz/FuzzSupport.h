// Internal: what the fuzz targets share: a failed-property report and a scratch file for the readers
// that only take a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace fuzz_support {

/// A property that must hold for every input; a violation aborts, which the fuzzer reports as a finding
/// and the replay as a failed test.
#define FUZZ_CHECK(condition)                                                                       \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

/// A folder of the process's own, made on first use and removed at a normal exit (libFuzzer's exit skips
/// that: bench/fuzz.sh sets a TMPDIR that it removes). RAM-backed where possible, since a fuzzer writes a
/// file per input: $TMPDIR when set, else /dev/shm, else /tmp.
inline const std::filesystem::path& ScratchFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string base = "/tmp";
            if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
                base = tmp;
            else if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0)
                base = "/dev/shm";
            std::string pattern = base + "/norvale-fuzz-XXXXXX";
            if (!::mkdtemp(pattern.data())) {
                std::perror("mkdtemp");
                std::abort();
            }
            path = pattern;
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

/// Writes `bytes` to the scratch file `name` (replacing it) and returns its path.
inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    std::string path = (ScratchFolder() / name).string();
    if (platform::ReplaceFile(path, bytes) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz_support
