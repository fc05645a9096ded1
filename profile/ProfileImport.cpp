/*
 * Imports a profile file into a project in one of two ways, both after the same summary check.
 * Replace copies the file's bytes over the project's profile and reloads that kind of entries from
 * the copy. Merge adds only the file's new entries to the in-memory lists and leaves the project's
 * file alone. ProfileKind picks the player or content class on each path.
 */
#include "profile/ProfileImport.h"

#include <fstream>
#include <iterator>

#include "platform/Files.h"
#include "profile/CClientProfile.h"
#include "profile/CContentProfile.h"
#include "profile/CIni.h"
#include "profile/FolderChain.h"
#include "profile/ProfilePaths.h"

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reading to the end sets eof and fail, so only bad marks a real read error.
    return !in.bad();
}

bool WriteOver(const std::string& to, const std::string& bytes) {
    // ProfileFilePath gives an empty path for an unsafe project name, which the import then
    // reports as WriteFailed.
    if (to.empty())
        return false;
    CreateFolderChain(to);
    // The folders are made first, so a project whose folder is missing can still receive the file;
    // ReplaceFile reports success as 0.
    return platform::ReplaceFile(to, bytes, platform::Durability::Synced) == 0;
}

}  // namespace

bool ProfileFormatIsCorrect(const std::string& path, ProfileKind kind) {
    const char* summary =
        kind == ProfileKind::Player ? CClientProfile::kSummarySection : CContentProfile::kSummarySection;
    return CIni().FirstSectionIs(path, summary);
}

ImportResult ImportProfile(ImportMode mode, ProfileKind kind, const std::string& sourcePath,
                           const std::string& programFolder, const std::string& projectName,
                           _QM_PROJECT& data) {
    if (!ProfileFormatIsCorrect(sourcePath, kind))
        return ImportResult::FormatIncorrect;
    if (mode == ImportMode::Replace) {
        std::string target = ProfileFilePath(programFolder, projectName, kind);
        std::string bytes;
        if (!ReadWhole(sourcePath, bytes))
            return ImportResult::CopyFailed;
        if (!WriteOver(target, bytes))
            return ImportResult::WriteFailed;
        if (kind == ProfileKind::Player) {
            CClientProfile().ReloadEntries(target, data.players);
        } else {
            CContentProfile().ReloadEntries(target, data.contents);
        }
        return ImportResult::Replaced;
    }
    if (kind == ProfileKind::Player) {
        CClientProfile().MergeEntries(sourcePath, data.players);
    } else {
        CContentProfile().MergeEntries(sourcePath, data.contents);
    }
    return ImportResult::Merged;
}
