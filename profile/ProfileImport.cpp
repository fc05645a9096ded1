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

bool CopyFileOver(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in || to.empty())
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    CreateFolderChain(to);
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
        if (!CopyFileOver(sourcePath, target))
            return ImportResult::CopyFailed;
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
