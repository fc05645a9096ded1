#include "profile/TextLines.h"

#include <fstream>
#include <iterator>

#include "profile/FolderChain.h"
#include "profile/Utf8Text.h"

std::vector<std::string> SplitTextLines(std::string_view data) {
    std::vector<std::string> lines;
    auto add = [&](std::string_view line) {
        lines.push_back(std::string(CutAtCharBoundary(ToValidUtf8(line), kMaxLineBytes)));
    };
    std::size_t start = 0, i = 0;
    while (i < data.size()) {
        char c = data[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        add(data.substr(start, i - start));
        char pair = c == '\r' ? '\n' : '\r';
        i += (i + 1 < data.size() && data[i + 1] == pair) ? 2 : 1;
        start = i;
    }
    if (start < data.size())
        add(data.substr(start));
    return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        CreateFolderChain(path);
        // Opening for appending creates a missing file and leaves an existing one as it is.
        std::ofstream create(path, std::ios::binary | std::ios::app);
        return {};
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SplitTextLines(data);
}
