/*
 * Writes billing bodies through CRecordBase, with summing and counting enabled.
 */
#include "service/CBillRBase.h"

namespace VexNamespace {

CBillRBase::CBillRBase() : CRecordBase("billing/", false, "BILLING") {}

CBillRBase::~CBillRBase() = default;

const char* CBillRBase::GetModuleName() const {
    return "Billing";
}

int CBillRBase::Write(std::int64_t time, const char* player, const char* peerAddress, const char* body) {
    // Returns 0 for null arguments or a body not meant for this writer, before the lock is taken.
    if (!player || !peerAddress || !body || !Concerns(body))
        return 0;
    std::lock_guard lock(m_Lock);
    // Accepts is checked under m_Lock, together with the record it guards.
    if (!Accepts(player))
        return 0;
    return RecordSummed(time, player, peerAddress, body, "BillRBase", true);
}

}  // namespace VexNamespace
