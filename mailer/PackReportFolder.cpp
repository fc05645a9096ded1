/*
 * Builds a zip archive of a report folder. It lists the regular files of the folder and of its
 * Report_files subfolder, sorts them by their names inside the archive, hands them all to
 * ZipAddEntries and then finishes the archive. Each failure prints and logs a line with the
 * ZRESULT text and notes an archive failure on the run context. A write or general failure, or a
 * failed finish, also deletes the archive and returns false.
 */
#include "mailer/PackReportFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "mailer/zip/ZipWriter.h"
#include "platform/AsciiCase.h"

namespace {

/// The names of the regular files of `folder` (symbolic links and other kinds are not packed).
std::vector<std::string> RegularFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself rather than its target, so links, "." and
        // ".." all fail S_ISREG; a folder that cannot be opened, such as a missing Report_files,
        // yields no names.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

std::string ResultLine(ZRESULT code) {
    char text[128];
    ZipResultText(code, text, sizeof text);
    char line[192];
    // The code is printed in hex, padded to eight digits, with its text quoted after it.
    std::snprintf(line, sizeof line, "ZRESULT Code: 0x%08x.\"%s\".", code, text);
    return line;
}

}  // namespace

bool PackReportFolder(RunContext& context, const std::string& archive, const std::string& folder) {
    RunLog& log = *context.log;
    auto fail = [&](const std::string& line, const std::string& codeLine = {}) {
        log.PrintAndLog(line);
        if (!codeLine.empty())
            log.PrintAndLog(codeLine);
        ::unlink(archive.c_str());
        context.Note(RunOutcome::ArchiveFailure);
        return false;
    };
    ZipArchiveHandle zip = ZipOpenForWriting(archive);
    if (!zip)
        return fail("Error occurred when creating zip file \"" + archive + "\".");

    std::vector<std::pair<std::string, std::string>> files;  // archive name, path
    for (const std::string& name : RegularFiles(folder))
        if (!platform::EqualsNoCase(name, "StatusReport.txt") && !platform::EqualsNoCase(name, "report.zip"))
            files.emplace_back(name, folder + "/" + name);
    for (const std::string& name : RegularFiles(folder + "/Report_files"))
        files.emplace_back("Report_files/" + name, folder + "/Report_files/" + name);
    // Pairs sort by archive name first, in byte order, so top-level files and Report_files/
    // entries interleave by their full names.
    std::sort(files.begin(), files.end());

    std::vector<ZipSource> sources;
    for (const auto& [name, path] : files)
        sources.push_back(ZipSource::File(name, path));
    const std::vector<ZRESULT> results = ZipAddEntries(zip.get(), sources);
    // results[i] is read as the result for files[i], the order in which the sources were built.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] == ZR_OK)
            continue;
        // A write or general failure abandons and deletes the whole archive.
        if (results[i] == ZR_WRITE || results[i] == ZR_FAILED)
            return fail("Error occurred when adding file \"" + files[i].second + "\" to zip.",
                        ResultLine(results[i]));
        // Any other code leaves just this entry out; the archive is still finished, and the
        // function can return true with the outcome already noted.
        log.PrintAndLog("Error occurred when adding file \"" + files[i].second + "\" to zip.");
        log.PrintAndLog(ResultLine(results[i]));
        context.Note(RunOutcome::ArchiveFailure);
    }
    const ZRESULT finished = ZipFinish(zip.get());
    if (finished != ZR_OK)
        return fail("Error occurred when creating zip file \"" + archive + "\".", ResultLine(finished));
    return true;
}
