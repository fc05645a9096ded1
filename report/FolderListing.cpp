/*
 * Lists a folder once into two look-ups: the exact names, and a map from each ASCII-lowercased
 * name to one spelling of it, so Resolve answers many names without reading the folder again.
 */
#include "report/FolderListing.h"

#include <dirent.h>

#include <cerrno>

namespace {

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

FolderListing::FolderListing(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        // A missing folder, or a path that is not a folder, counts as listed with no names; any
        // other failure leaves the names unknown.
        m_bListed = errno == ENOENT || errno == ENOTDIR;
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        std::string name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        auto [it, added] = m_Folded.emplace(LowerAscii(name), name);
        // Of spellings that fold alike the smallest by byte order wins: "LOG.TXT" beats "Log.txt"
        // because 'O' sorts before 'o'.
        if (!added && name < it->second)
            it->second = name;
        m_Names.insert(std::move(name));
    }
    ::closedir(dir);
}

std::string FolderListing::Resolve(const std::string& name) const {
    if (m_Names.count(name))
        return name;
    auto it = m_Folded.find(LowerAscii(name));
    return it == m_Folded.end() ? std::string() : it->second;
}
