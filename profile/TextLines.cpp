#include "profile/TextLines.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "profile/FolderChain.h"
#include "profile/Utf8Text.h"

std::vector<std::string> SplitTextLines(std::string_view data) {
    std::vector<std::string> lines;
    auto add = [&](std::string_view line) {
        std::string& valid = lines.emplace_back(ToValidUtf8(line));
        valid.resize(CutAtCharBoundary(valid, kMaxLineBytes).size());
    };
    // The next CR and the next LF are found with memchr, far faster than a test of every byte, and each
    // is looked for again only once the split has passed it (so a file without any CR is searched once).
    auto next = [&data](char c, std::size_t from) {
        const void* at =
            from < data.size() ? std::memchr(data.data() + from, c, data.size() - from) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - data.data()) : data.size();
    };
    std::size_t start = 0, cr = next('\r', 0), lf = next('\n', 0);
    for (std::size_t end = std::min(cr, lf); end < data.size(); end = std::min(cr, lf)) {
        add(data.substr(start, end - start));
        char pair = data[end] == '\r' ? '\n' : '\r';
        start = end + (end + 1 < data.size() && data[end + 1] == pair ? 2 : 1);
        if (cr < start)
            cr = next('\r', start);
        if (lf < start)
            lf = next('\n', start);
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
