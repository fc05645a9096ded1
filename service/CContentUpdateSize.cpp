/*
 * Writes content-update-size bodies through CRecordBase, summing their sizes.
 */
#include "service/CContentUpdateSize.h"

namespace VexNamespace {

CContentUpdateSize::CContentUpdateSize() : CRecordBase("content_update/", false, "CONTENT UPDATE SIZE") {}

CContentUpdateSize::~CContentUpdateSize() = default;

const char* CContentUpdateSize::GetModuleName() const {
    return "Content Update Size";
}

int CContentUpdateSize::Write(std::int64_t time, const char* player, const char* peerAddress,
                              const char* body) {
    // Returns 0 for null arguments or foreign bodies, before the lock is taken.
    if (!player || !peerAddress || !body || !Concerns(body))
        return 0;
    std::lock_guard lock(m_Lock);
    if (!Accepts(player))
        return 0;
    // Passes false where the billing writer passes true; per the header, this writer keeps no
    // count.
    return RecordSummed(time, player, peerAddress, body, "ContentUpdateSize", false);
}

}  // namespace VexNamespace
