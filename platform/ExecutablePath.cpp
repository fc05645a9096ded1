/*
 * Locates the running executable via /proc/self/exe and picks a home folder from an environment
 * variable or from that path.
 */
#include "platform/ExecutablePath.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string ExecutablePath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    return std::string(path, static_cast<std::size_t>(n));
}

std::string ProgramHome(const char* homeVariable) {
    std::string folder;
    if (const char* home = std::getenv(homeVariable); home && *home) {
        folder = home;
    } else {
        folder = ExecutablePath();
        // On an empty path npos + 1 wraps to 0 and erases everything, leaving just "/" after the
        // trailing-slash step.
        folder.erase(folder.find_last_of('/') + 1);
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace platform
