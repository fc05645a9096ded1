/*
 * File helpers for the run context: finding a project's log folder from the main profile, and
 * copying a finished report into the dated output folder without ever leaving a partial file
 * there.
 */
#include "mailer/RunContext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "mailer/ReadOnlyIni.h"
#include "platform/Files.h"
#include "profile/ProfilePaths.h"

namespace {

/// Copies through a temporary file beside the target, synced, then renamed over it. Returns the errno.
int CopyFileAtomically(const std::string& source, const std::string& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // The temporary name sits beside the target, so the rename stays within one file system.
    std::string temporary = target + ".XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = errno;
            break;
        }
        if (platform::WriteAll(out, buffer, static_cast<std::size_t>(n), error) !=
            static_cast<std::size_t>(n))
            break;
    }
    ::close(in);
    // mkstemp creates the file with mode 0600, so it is widened before the rename makes it
    // visible.
    if (error == 0 && ::fchmod(out, 0644) != 0)
        error = errno;
    // Synced before the rename, so the new name never points at data that is not yet on disk.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    // On any error the temporary is removed and the target is left as it was.
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

}  // namespace

std::string ProjectLogFolder(const RunContext& context, const std::string& project) {
    // The main profile is read again on every call; a missing file or section gives the empty
    // text.
    return ReadOnlyIni(MainProfilePath(context.programFolder)).Value(project, "log_rec_path");
}

bool CopyToOutputFolder(RunContext& context, const std::string& source, const std::string& name) {
    const std::string target = context.outputFolder + "/" + name;
    const int error = CopyFileAtomically(source, target);
    if (error == 0)
        return true;
    context.log->PrintAndLog("Error occurred when copying \"" + source + "\" to \"" + target +
                             "\": " + std::strerror(error) + ".");
    context.Note(RunOutcome::ReportFailure);
    return false;
}
