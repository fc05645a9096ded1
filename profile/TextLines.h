// Public: reading a profile file as a list of lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Splits `data` into lines. A line ends at CR, at LF, or at the pair CR LF or LF CR (one line end
/// each; CR CR and LF LF are two, with an empty line between). A last line without a line end is a
/// line; a final line end adds no empty line. Every line is made valid UTF-8 and cut to kMaxLineBytes.
std::vector<std::string> SplitTextLines(std::string_view data);

/// The lines of the UTF-8 file at `path`. When the file cannot be opened, its missing folders are
/// created (CreateFolderChain) and the file is created empty if it does not exist; the list is empty.
std::vector<std::string> ReadTextLines(const std::string& path);
