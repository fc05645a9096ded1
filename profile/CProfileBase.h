// Public: what the three profile classes share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Base of CProject, CClientProfile and CContentProfile. The classes hold no state: every operation
/// names its file or list, so the application keeps one object of each for its whole run. They are not
/// thread-safe and lock no file; of two programs writing one file, the later write wins.
class CProfileBase {
  public:
    virtual ~CProfileBase();

    /// One line of a whole-file writer as it reaches the disk: the text cut to kMaxLineBytes at a
    /// character boundary, then CR LF.
    virtual std::string ToUtf8Line(std::string_view text) const;

  protected:
    /// Replaces the file at `path` with `lines` (each through ToUtf8Line), atomically, creating its
    /// missing folders first. False when the file could not be written; the old file then stays.
    bool WriteLines(const std::string& path, const std::vector<std::string>& lines) const;
};
