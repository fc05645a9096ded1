// Public: the player profile of a project ("client_profile.ini").
#pragma once

#include <string>
#include <vector>

#include "profile/CProfileBase.h"
#include "profile/ProfileRecords.h"

/// File layout, in this order: "[summary]", "project=", "version=", "description_count=",
/// "description1=" to "description3=" (the column titles), then per player "[<host name>]",
/// "description1=" to "description3=". Host names are compared exactly; only the section named exactly
/// "summary" is the summary (a section "Summary" is a player). A key missing from a section reads as ""
/// (0 for the summary's integers). Reading a missing file creates it empty.
class CClientProfile : public CProfileBase {
  public:
    static constexpr const char* kSummarySection = "summary";

    ~CClientProfile() override;

    /// `summary` is reset, then filled from the summary section.
    virtual void ReadSummary(const std::string& path, ProfileSummary& summary) const;
    /// Appends one entry per player section in file order.
    virtual void ReadEntries(const std::string& path, std::vector<_HCONTENT>& list) const;
    virtual void AddEntry(std::vector<_HCONTENT>& list, const _HCONTENT& entry) const;
    /// Inserts after the entry at `position`; appends when there is none.
    virtual void InsertEntry(std::vector<_HCONTENT>& list, int position, const _HCONTENT& entry) const;
    /// Removes the first entry with that host name; false when there is none.
    virtual bool RemoveEntry(std::vector<_HCONTENT>& list, const std::string& key) const;
    virtual void RemoveAllEntries(std::vector<_HCONTENT>& list) const;
    /// 1 when the file holds a player of that host name, else 0.
    virtual int EntryExists(const std::string& path, const std::string& key) const;
    /// Copies the file's first player of that host name; false (and `entry` untouched) when absent.
    virtual bool GetEntry(const std::string& path, const std::string& key, _HCONTENT& entry) const;
    /// Rewrites the whole file atomically; false when it could not be written (the old file then stays).
    virtual bool WriteProfile(const std::string& path, const ProfileSummary& summary,
                              const std::vector<_HCONTENT>& list) const;
    virtual int IndexOfEntry(const std::vector<_HCONTENT>& list, const std::string& key) const;
    virtual int CountEntries(const std::vector<_HCONTENT>& list) const;
    /// Every entry with that host name gets all fields of `entry` (host name included).
    virtual void UpdateEntry(std::vector<_HCONTENT>& list, const std::string& key,
                             const _HCONTENT& entry) const;
    /// Empties the list, then ReadEntries.
    virtual void ReloadEntries(const std::string& path, std::vector<_HCONTENT>& list) const;
    /// Appends, in file order, the file's players whose host name is not yet in the list; present entries
    /// stay as they are.
    virtual void MergeEntries(const std::string& path, std::vector<_HCONTENT>& list) const;
};
