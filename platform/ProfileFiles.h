// Public: whole-file replacement for the profile store's documents.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// Replaces the file at `path` with `bytes` so that a reader sees either the old or the new file, never a
/// truncated one: the bytes go to a temporary file in the same folder, are flushed to disk, and the
/// temporary file is then renamed over `path`. An existing file keeps its permission bits. Returns false,
/// leaving any existing file untouched and no temporary file behind, when any step fails (missing folder,
/// full disk, no permission).
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace platform
