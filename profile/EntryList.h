// Internal: list operations shared by the player and content profiles; entries are found by EntryKey,
// compared exactly.
#pragma once

#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

namespace entry_list {

template <typename Entry>
int IndexOf(const std::vector<Entry>& list, const std::string& key) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (EntryKey(list[i]) == key)
            return static_cast<int>(i);
    }
    return -1;
}

/// Inserts after the entry at `position`; appends when there is no such entry.
template <typename Entry>
void InsertAfter(std::vector<Entry>& list, int position, const Entry& entry) {
    if (position >= 0 && static_cast<std::size_t>(position) < list.size()) {
        list.insert(list.begin() + position + 1, entry);
    } else {
        list.push_back(entry);
    }
}

template <typename Entry>
bool Remove(std::vector<Entry>& list, const std::string& key) {
    int index = IndexOf(list, key);
    if (index < 0)
        return false;
    list.erase(list.begin() + index);
    return true;
}

/// Every entry with `key` gets all fields of `entry`, its key included.
template <typename Entry>
void Update(std::vector<Entry>& list, const std::string& key, const Entry& entry) {
    for (Entry& item : list) {
        if (EntryKey(item) == key)
            item = entry;
    }
}

/// Appends, in order, each entry of `from` whose key is not yet in `list`.
template <typename Entry>
void Merge(std::vector<Entry>& list, const std::vector<Entry>& from) {
    for (const Entry& entry : from) {
        if (IndexOf(list, EntryKey(entry)) < 0)
            list.push_back(entry);
    }
}

/// The entry with `key` in the profile file at `path`, read through `profile`; false if there is none.
template <typename Profile, typename Entry>
bool FindInFile(const Profile& profile, const std::string& path, const std::string& key, Entry& entry) {
    std::vector<Entry> list;
    profile.ReadEntries(path, list);
    int index = IndexOf(list, key);
    if (index < 0)
        return false;
    entry = list[static_cast<std::size_t>(index)];
    return true;
}

}  // namespace entry_list
