// Public: the billing writer (play records and their daily sums).
#pragma once

#include "service/CRecordBase.h"

namespace VexNamespace {

/// Keeps the bodies that begin with "BILLING" ("BILLING" + two characters + content name + ";" +
/// duration in seconds) below <home>/billing/<day>/: one <player>.txt per player, lines as the log
/// writer's, and SUMMARY.TXT with the sections "COUNT" (plays per content), "SUMMARY" (durations per
/// content) and one per player (durations per content). Sums are 64-bit decimal. The summary is read
/// back when first used on a day and saved after every write-out. Threads as CRecordBase.
class CBillRBase : public CRecordBase {
  public:
    CBillRBase();
    ~CBillRBase() override;

    /// Bodies without the keyword are not for this writer; bodies without ";" after the name's start
    /// are ignored (traced if the ";" comes too early). Always returns 0.
    int Write(std::int64_t time, const char* player, const char* peerAddress, const char* body) override;
    const char* GetModuleName() const override;
};

}  // namespace VexNamespace
