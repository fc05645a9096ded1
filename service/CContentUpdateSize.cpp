#include "service/CContentUpdateSize.h"

#include <cstring>

#include "service/base/VX_DebugManager.h"

namespace VexNamespace {

namespace {
constexpr std::size_t kNameStart = 21;  // keyword, then two characters (": ")
}  // namespace

CContentUpdateSize::CContentUpdateSize() : CRecordBase("content_update/", false, "CONTENT UPDATE SIZE") {}

CContentUpdateSize::~CContentUpdateSize() = default;

const char* CContentUpdateSize::GetModuleName() const {
    return "Content Update Size";
}

int CContentUpdateSize::Write(std::int64_t time, const char* player, const char* peerAddress,
                              const char* body) {
    if (!player || !peerAddress || !body || !Concerns(body))
        return 0;
    std::lock_guard lock(m_Lock);
    if (!Accepts(player))
        return 0;
    std::string_view name;
    std::int64_t size = 0;
    if (!SplitSummedBody(body, kNameStart, name, size)) {
        if (std::strchr(body, ';'))
            TraceMessage(" ContentUpdateSize Write BodyTooShort. \r\n Player:%s \r\n", player);
        return 0;
    }
    const std::tm& tm = LocalTimeOf(time);
    const Day& day = DayOf(tm);
    if (!day.bUsable)
        return 0;  // traced when the day was looked up
    if (!IsSummaryKey(name)) {
        TraceNotSummed(player, name);
        return Record(tm, player, peerAddress, body);
    }
    AddToSummary(day.summaryPath, player, name, size, false);
    return Record(tm, player, peerAddress, body);
}

}  // namespace VexNamespace
