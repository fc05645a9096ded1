// Public: the content-update-size writer (sizes of content updates and their daily sums).
#pragma once

#include "service/CRecordBase.h"

namespace VexNamespace {

/// Keeps the bodies that begin with "CONTENT UPDATE SIZE" (keyword + two characters + name + ";" + size)
/// below <home>/content_update/<day>/: one <player>.txt per player, lines as the log writer's, and
/// SUMMARY.TXT with the section "SUMMARY" (sizes per name) and one per player (sizes per name). Sums
/// are 64-bit decimal. Saving and threads as CBillRBase.
class CContentUpdateSize : public CRecordBase {
  public:
    CContentUpdateSize();
    ~CContentUpdateSize() override;

    /// As CBillRBase::Write, with this writer's keyword and no count.
    int Write(std::int64_t time, const char* player, const char* peerAddress, const char* body) override;
    const char* GetModuleName() const override;
};

}  // namespace VexNamespace
