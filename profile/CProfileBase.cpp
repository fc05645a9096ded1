/*
 * Supplies the shared whole-file writer: each line is cut and given CR LF by ToUtf8Line, the lines
 * are joined, missing folders are created, and the file is replaced in one step.
 */
#include "profile/CProfileBase.h"

#include "platform/Files.h"
#include "profile/FolderChain.h"
#include "profile/Utf8Text.h"

CProfileBase::~CProfileBase() = default;

std::string CProfileBase::ToUtf8Line(std::string_view text) const {
    std::string line(CutAtCharBoundary(text, kMaxLineBytes));
    line += "\r\n";
    return line;
}

bool CProfileBase::WriteLines(const std::string& path, const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += ToUtf8Line(line);
    CreateFolderChain(path);
    return platform::ReplaceFile(path, bytes, platform::Durability::Synced) == 0;
}
