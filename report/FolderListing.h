// Internal: one folder listed once, for many look-ups of names exactly and then without regard to case.
#pragma once

#include <map>
#include <string>
#include <unordered_set>

/// The names of a folder's entries as they were when it was listed. Stands in for the case-blind file
/// names of the systems the log tree comes from, without listing the folder again for every name.
class FolderListing {
  public:
    /// Lists `folder`; a folder that cannot be listed holds no names.
    explicit FolderListing(const std::string& folder);

    /// False when the folder exists but could not be listed (its names are then unknown, not absent).
    bool Listed() const { return m_bListed; }

    /// `name` when an entry has exactly that name, else an entry equal to it without regard to ASCII case
    /// (of several such spellings, the one that sorts first, whatever order the folder lists them in),
    /// else "".
    std::string Resolve(const std::string& name) const;

  private:
    std::unordered_set<std::string> m_Names;
    std::map<std::string, std::string> m_Folded;  // ASCII lower case -> entry
    bool m_bListed = true;
};
