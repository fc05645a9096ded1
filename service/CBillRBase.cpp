#include "service/CBillRBase.h"

#include <cstring>

#include "service/base/VX_DebugManager.h"

namespace VexNamespace {

namespace {
constexpr std::size_t kNameStart = 9;  // keyword, then two characters (": ")
}  // namespace

CBillRBase::CBillRBase() : CRecordBase("billing/", false, "BILLING") {}

CBillRBase::~CBillRBase() = default;

const char* CBillRBase::GetModuleName() const {
    return "Billing";
}

int CBillRBase::Write(std::int64_t time, const char* player, const char* peerAddress, const char* body) {
    if (!player || !peerAddress || !body || !Concerns(body))
        return 0;
    std::lock_guard lock(m_Lock);
    if (!Accepts(player))
        return 0;
    std::string_view content;
    std::int64_t duration = 0;
    if (!SplitSummedBody(body, kNameStart, content, duration)) {
        if (std::strchr(body, ';'))
            TraceMessage(" BillRBase Write BodyTooShort. \r\n Player:%s \r\n", player);
        return 0;
    }
    const std::tm& tm = LocalTimeOf(time);
    const Day& day = DayOf(tm);
    if (!day.bUsable)
        return 0;  // traced when the day was looked up
    if (!IsSummaryKey(content)) {
        TraceNotSummed(player, content);
        return Record(tm, player, peerAddress, body);
    }
    AddToSummary(day.summaryPath, player, content, duration, true);
    return Record(tm, player, peerAddress, body);
}

}  // namespace VexNamespace
