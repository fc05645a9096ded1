// Public: files and folders as the programs use them (create, read whole, append, replace atomically).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// Whether the last component of a path may be a symbolic link. Where others can write into a tree,
/// Refuse keeps a planted link from sending data elsewhere or bringing a foreign file in.
enum class Links { Follow, Refuse };

/// Creates one folder level (the parent must exist). True if the folder exists afterwards (with
/// Links::Refuse: as a folder, not as a link to one).
bool CreateFolder(const std::string& path, Links links = Links::Follow);

/// True if `path` names an existing folder (with Links::Refuse: not a link to one).
bool IsFolder(const std::string& path, Links links = Links::Follow);

/// The name of an entry of `folder` that equals `name` without regard to ASCII case (`name` itself if it
/// exists), or the empty text if there is none or the folder cannot be listed. Stands in for the
/// case-blind names of the systems the file formats come from.
std::string FindEntryNoCase(const std::string& folder, std::string_view name);

/// Reads the whole file into `text`. With `createIfMissing` a missing file is created empty (and reads
/// as empty). False, with `text` empty, if the file cannot be opened or read (with Links::Refuse: also
/// when it is a symbolic link).
bool ReadWholeFile(const std::string& path, std::string& text, bool createIfMissing,
                   Links links = Links::Follow);

/// Writes all `size` bytes to the descriptor with as few writes as the system allows, going on after
/// short writes and interruptions. Returns the bytes written; on a failure `error` gets its errno.
std::size_t WriteAll(int fd, const char* data, std::size_t size, int& error);

/// How far ReplaceFile goes before it returns.
enum class Durability {
    Cached,  // in the page cache: cheap enough to rewrite a small file after every message
    Synced,  // on disk, rename included: for documents a crash must never take back
};

/// Replaces the file's content by `data` so that anyone opening `path` at any moment gets either the
/// complete old content or the complete new one: the data goes to a new temporary file in the same
/// folder, which is then renamed over `path` (a symbolic link there is replaced, not followed); an
/// existing regular file keeps its permission bits. On failure
/// the old file stays untouched and no temporary file is left. Returns the errno of the failure, or 0.
int ReplaceFile(const std::string& path, std::string_view data, Durability durability = Durability::Cached);

}  // namespace platform
