// Public: the content profile of a project ("content_profile.ini").
#pragma once

#include <string>
#include <vector>

#include "profile/CProfileBase.h"
#include "profile/ProfileRecords.h"

/// File layout, in this order: "[content_summary]", "project=", "version=", "description_count=",
/// "description1=" (the description column's title), then per content "[<content ID>]", "agent=",
/// "name=", "duration=", "description1=". Content IDs are compared exactly; only the section named
/// exactly "content_summary" is the summary. A key missing from a section reads as "" or 0. Reading a
/// missing file creates it empty.
class CContentProfile : public CProfileBase {
  public:
    static constexpr const char* kSummarySection = "content_summary";

    ~CContentProfile() override;

    /// `summary` is reset, then filled from the summary section (description1 only).
    virtual void ReadSummary(const std::string& path, ProfileSummary& summary) const;
    /// Appends one entry per content section in file order ("duration" read as an integer).
    virtual void ReadEntries(const std::string& path, std::vector<_CCONTENT>& list) const;
    virtual void AddEntry(std::vector<_CCONTENT>& list, const _CCONTENT& entry) const;
    /// Inserts after the entry at `position`; appends when there is none.
    virtual void InsertEntry(std::vector<_CCONTENT>& list, int position, const _CCONTENT& entry) const;
    /// Removes the first entry with that content ID; false when there is none.
    virtual bool RemoveEntry(std::vector<_CCONTENT>& list, const std::string& key) const;
    virtual void RemoveAllEntries(std::vector<_CCONTENT>& list) const;
    /// 1 when the file holds a content of that ID, else 0.
    virtual int EntryExists(const std::string& path, const std::string& key) const;
    /// Copies the file's first content of that ID; false (and `entry` untouched) when absent.
    virtual bool GetEntry(const std::string& path, const std::string& key, _CCONTENT& entry) const;
    /// Rewrites the whole file atomically; false when it could not be written (the old file then stays).
    virtual bool WriteProfile(const std::string& path, const ProfileSummary& summary,
                              const std::vector<_CCONTENT>& list) const;
    virtual int IndexOfEntry(const std::vector<_CCONTENT>& list, const std::string& key) const;
    virtual int CountEntries(const std::vector<_CCONTENT>& list) const;
    /// Every entry with that content ID gets all fields of `entry` (content ID included).
    virtual void UpdateEntry(std::vector<_CCONTENT>& list, const std::string& key,
                             const _CCONTENT& entry) const;
    /// Appends to `out` every entry whose agent equals `agent` exactly.
    virtual void FilterByAgent(const std::vector<_CCONTENT>& list, const std::string& agent,
                               std::vector<_CCONTENT>& out) const;
    /// Empties the list, then ReadEntries.
    virtual void ReloadEntries(const std::string& path, std::vector<_CCONTENT>& list) const;
    /// Appends, in file order, the file's contents whose ID is not yet in the list; present entries stay
    /// as they are.
    virtual void MergeEntries(const std::string& path, std::vector<_CCONTENT>& list) const;
    /// Appends to `agents` each agent text not yet in it, in order of first appearance.
    virtual void DistinctAgents(const std::vector<_CCONTENT>& list, std::vector<std::string>& agents) const;
};
