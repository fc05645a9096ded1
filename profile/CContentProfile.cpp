/*
 * Reads and writes the content profile: ReadSummary and ReadEntries parse the file through a
 * CIni_New document, the list methods edit an in-memory vector of _CCONTENT keyed by content_id,
 * and WriteProfile turns a summary and a list back into the whole file through WriteLines. The
 * object keeps nothing between calls, so a caller reads a list, edits it with the list methods,
 * then hands it to WriteProfile. EntryExists and GetEntry read the file anew on each call. Section
 * names serve as content IDs, and the summary section is skipped when entries are read.
 */
#include "profile/CContentProfile.h"

#include <algorithm>

#include "profile/CIni_New.h"
#include "profile/EntryList.h"
#include "profile/IntText.h"

CContentProfile::~CContentProfile() = default;

void CContentProfile::ReadSummary(const std::string& path, ProfileSummary& summary) const {
    // The getters set a field only when they find the summary section. Without this reset, a file
    // lacking that section would leave the caller's earlier values in place.
    summary = ProfileSummary{};
    CIni_New ini(path);
    ini.GetString(summary.project, kSummarySection, "project");
    ini.GetInt(summary.version, kSummarySection, "version");
    ini.GetInt(summary.description_count, kSummarySection, "description_count");
    ini.GetString(summary.description1, kSummarySection, "description1");
}

void CContentProfile::ReadEntries(const std::string& path, std::vector<_CCONTENT>& list) const {
    CIni_New ini(path);
    for (std::size_t i = 0; i < ini.SectionCount(); ++i) {
        const CSectionData& section = ini.Section(i);
        // The match is exact, so a section named "Content_Summary" becomes an entry.
        if (section.Name() == kSummarySection)
            continue;
        _CCONTENT entry;
        // The section name is the content ID, and WriteProfile writes it back as the header, so
        // IDs round-trip unchanged.
        entry.content_id = section.Name();
        section.GetString(entry.agent, "agent");
        section.GetString(entry.name, "name");
        section.GetInt(entry.duration, "duration");
        section.GetString(entry.description1, "description1");
        list.push_back(std::move(entry));
    }
}

void CContentProfile::AddEntry(std::vector<_CCONTENT>& list, const _CCONTENT& entry) const {
    list.push_back(entry);
}

void CContentProfile::InsertEntry(std::vector<_CCONTENT>& list, int position, const _CCONTENT& entry) const {
    entry_list::InsertAfter(list, position, entry);
}

bool CContentProfile::RemoveEntry(std::vector<_CCONTENT>& list, const std::string& key) const {
    return entry_list::Remove(list, key);
}

void CContentProfile::RemoveAllEntries(std::vector<_CCONTENT>& list) const {
    list.clear();
}

int CContentProfile::EntryExists(const std::string& path, const std::string& key) const {
    _CCONTENT entry;
    // The copy that is found is thrown away; only whether a match exists counts, reported as 1 or
    // 0.
    return entry_list::FindInFile(*this, path, key, entry) ? 1 : 0;
}

bool CContentProfile::GetEntry(const std::string& path, const std::string& key, _CCONTENT& entry) const {
    return entry_list::FindInFile(*this, path, key, entry);
}

bool CContentProfile::WriteProfile(const std::string& path, const ProfileSummary& summary,
                                   const std::vector<_CCONTENT>& list) const {
    // The header is written literally as "[content_summary]", the same as kSummarySection, so the
    // next ReadEntries skips it. Only description1 is written, which is all that ReadSummary reads
    // back.
    std::vector<std::string> lines = {
        "[content_summary]",
        "project=" + summary.project,
        "version=" + FormatIntText(summary.version),
        "description_count=" + FormatIntText(summary.description_count),
        "description1=" + summary.description1,
    };
    for (const _CCONTENT& entry : list) {
        // Each entry becomes five lines. For example, id "c1", agent "a", name "n", duration 30
        // and description "d" give "[c1]", "agent=a", "name=n", "duration=30", "description1=d".
        lines.push_back("[" + entry.content_id + "]");
        lines.push_back("agent=" + entry.agent);
        lines.push_back("name=" + entry.name);
        lines.push_back("duration=" + FormatIntText(entry.duration));
        lines.push_back("description1=" + entry.description1);
    }
    return WriteLines(path, lines);
}

int CContentProfile::IndexOfEntry(const std::vector<_CCONTENT>& list, const std::string& key) const {
    return entry_list::IndexOf(list, key);
}

int CContentProfile::CountEntries(const std::vector<_CCONTENT>& list) const {
    return static_cast<int>(list.size());
}

void CContentProfile::UpdateEntry(std::vector<_CCONTENT>& list, const std::string& key,
                                  const _CCONTENT& entry) const {
    entry_list::Update(list, key, entry);
}

void CContentProfile::FilterByAgent(const std::vector<_CCONTENT>& list, const std::string& agent,
                                    std::vector<_CCONTENT>& out) const {
    for (const _CCONTENT& entry : list) {
        // The comparison is case-sensitive, and `out` is not cleared, so repeated calls accumulate
        // results.
        if (entry.agent == agent)
            out.push_back(entry);
    }
}

void CContentProfile::ReloadEntries(const std::string& path, std::vector<_CCONTENT>& list) const {
    // Clearing first makes the list mirror the file exactly, in file order.
    list.clear();
    ReadEntries(path, list);
}

void CContentProfile::MergeEntries(const std::string& path, std::vector<_CCONTENT>& list) const {
    // The file is read into a separate list so that its entries can be checked against the current
    // list before any is appended.
    std::vector<_CCONTENT> read;
    ReadEntries(path, read);
    entry_list::Merge(list, read);
}

void CContentProfile::DistinctAgents(const std::vector<_CCONTENT>& list,
                                     std::vector<std::string>& agents) const {
    for (const _CCONTENT& entry : list) {
        // Agents already in `agents` at call time are skipped too. For example, agents "a", "b",
        // "a" with an empty `agents` give "a", "b". Each check is a linear search.
        if (std::find(agents.begin(), agents.end(), entry.agent) == agents.end())
            agents.push_back(entry.agent);
    }
}
