// Public: the record writers' in-memory copy of one small 8-bit INI file (SUMMARY.TXT, LAST_VISIT.TXT).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "service/NameIndex.h"
#include "service/base/HResult.h"

namespace VexNamespace {

inline constexpr HRESULT E_PROFILE_FAIL = 0x80004005;  // empty file name, or Close without a file
inline constexpr HRESULT PROFILE_NO_SECTION = 2201;    // FindSection / FindKey: no such section
inline constexpr HRESULT PROFILE_NO_KEY = 2202;        // FindKey: no such key in the section

/// Holds one INI file: sections and keys in the order of their creation, names and values verbatim
/// (case-sensitive, untrimmed). The whole file is read on opening and rewritten whole on saving.
///
/// File text: "[" + section + "]\r\n" followed by key + "=" + value + "\r\n" per key, no blank lines. On
/// reading, any of "\r", "\n", "\r\n", "\n\r" ends a line; lines of any length are read whole.
///
/// Threads: the owner (a record writer, under its own lock) does everything; Save may in addition run on
/// another thread at the same time (the background saver), so every operation takes the cache's lock.
/// Save writes only when the content changed since it was last written, and a save that took its copy
/// earlier never overwrites the file with older content than a later save wrote.
class CProfileReader {
  public:
    struct Section {
        std::string name;
        std::vector<std::string> keys;
        std::vector<std::string> values;  // values[i] belongs to keys[i]
    };

    CProfileReader() = default;
    /// Unsaved changes are lost.
    virtual ~CProfileReader();
    CProfileReader(const CProfileReader&) = delete;
    CProfileReader& operator=(const CProfileReader&) = delete;

    /// Points the cache at `fileName`: nothing if it is the file already held (exact comparison), else
    /// saves the held file and loads the new one. E_PROFILE_FAIL for an empty name.
    virtual HRESULT Open(const std::string& fileName);
    /// The file held, empty if none.
    virtual std::string GetFileName() const;
    virtual bool HasSections() const;
    /// Saves, then holds no file. E_PROFILE_FAIL if no file is held.
    virtual HRESULT Close();
    /// The value, or the empty text when the section or the key is missing.
    virtual std::string GetString(std::string_view section, std::string_view key) const;
    /// Replaces the value, or appends the key to the section, or appends a new section. Memory only.
    virtual void SetString(std::string_view section, std::string_view key, std::string_view value);
    /// Lets `update(std::string& value)` change the value in place (empty when missing, then added) with
    /// one search; it returns whether it changed the value, runs under the cache's lock and must not call
    /// the cache. Memory only.
    template <typename Update>
    void UpdateString(std::string_view section, std::string_view key, Update&& update);
    /// True if the cache holds `fileName`, compared without regard to ASCII case; no copy of the name.
    bool HoldsNoCase(std::string_view fileName) const;
    /// Rewrites the held file atomically (readers see the old or the new file, never a part). Write
    /// failures are traced and otherwise ignored: the content stays unsaved, and the next Save retries.
    virtual HRESULT Save();

    /// The held file's content at one moment, for writing it later (on another thread).
    struct Snapshot {
        std::string fileName;  // empty: nothing unsaved at that moment
        std::string text;
        std::uint64_t version = 0;
    };
    Snapshot TakeSnapshot() const;
    /// Writes the snapshot as Save does, unless content as new or newer was written meanwhile.
    HRESULT SaveSnapshot(const Snapshot& snapshot);
    /// First section of that name. The pointer is valid until the owner next changes the cache.
    virtual HRESULT FindSection(std::string_view name, const Section** section) const;
    /// First key of that name in the first section of that name; pointers valid as for FindSection.
    virtual HRESULT FindKey(std::string_view sectionName, std::string_view key, const Section** section,
                            const std::string** value) const;
    /// Holds `fileName`, discarding the previous content unsaved: reads the file, creating it empty if
    /// missing; a file that cannot be read leaves the cache empty (but holding the name).
    virtual HRESULT Load(const std::string& fileName);
    /// As Load, with `text` taken as the file's content: nothing is read, and `text` counts as saved.
    HRESULT LoadText(const std::string& fileName, std::string_view text);

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // For callers that hold m_Lock.
    std::size_t Find(std::string_view name) const;  // position of the first such section, or kNone
    const std::string* FindValue(std::size_t section, std::string_view key) const;
    void Reindex();
    std::string& ValueSlot(std::string_view section, std::string_view key, bool& added);

    std::string m_sFileName;
    mutable std::mutex m_Lock;  // guards everything above and below except the saving state
    std::vector<Section> m_Sections;
    NameIndex m_SectionIndex;           // section name → its first section
    std::vector<NameIndex> m_KeyIndex;  // per section: key → its first key
    std::uint64_t m_nVersion = 0;       // bumped by every change of name or content

    std::mutex m_SaveLock;                          // one file replacement at a time
    std::atomic<std::uint64_t> m_nSavedVersion{0};  // content version known to be on disk
};

template <typename Update>
void CProfileReader::UpdateString(std::string_view section, std::string_view key, Update&& update) {
    std::lock_guard lock(m_Lock);
    bool added = false;
    std::string& value = ValueSlot(section, key, added);
    if (update(value) || added)
        ++m_nVersion;
}

}  // namespace VexNamespace
