// Public: the copy buffer of the profile grid ("Copy Rows", "Paste Rows").
#pragma once

#include <vector>

#include "profile/ProfileRecords.h"
#include "profile/ProfileRows.h"

/// Holds the rows of the last copy until they are pasted or the buffer is emptied (another profile
/// selected, the page left). Rows are kept as the profile's entries, so a content duration is taken as
/// an integer at copy time ("12a" becomes 12).
class RowClipboard {
  public:
    /// Replaces the buffer by `rows` of a grid of `kind`.
    void Copy(ProfileKind kind, const std::vector<ProfileRow>& rows);
    /// The rows to insert, in buffer order: every cell but the key, which stays empty to be typed.
    /// Empties the buffer.
    std::vector<ProfileRow> TakeForPaste();
    void Clear();
    bool IsEmpty() const { return m_Players.empty() && m_Contents.empty(); }

  private:
    std::vector<_HCONTENT> m_Players;
    std::vector<_CCONTENT> m_Contents;
};
