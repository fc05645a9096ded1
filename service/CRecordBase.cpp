#include "service/CRecordBase.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "service/base/GetModuleFolder.h"
#include "service/base/VX_DebugManager.h"

namespace VexNamespace {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

/// The name made printable for the trace.
std::string Printable(const char* text) {
    std::string shown(text, std::min<std::size_t>(std::strlen(text), 64));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return shown;
}

constexpr std::size_t kClockLength = 8;

/// "%H:%M:%S" without going through strftime for every message.
void FormatClock(char (&clock)[kClockLength], const std::tm& tm) {
    const int fields[3] = {tm.tm_hour, tm.tm_min, tm.tm_sec};
    for (int i = 0; i < 3; ++i) {
        clock[i * 3] = static_cast<char>('0' + fields[i] / 10 % 10);
        clock[i * 3 + 1] = static_cast<char>('0' + fields[i] % 10);
        if (i < 2)
            clock[i * 3 + 2] = ':';
    }
}

}  // namespace

CRecordBase::CRecordBase() : CRecordBase("log/", true, nullptr) {}

CRecordBase::CRecordBase(const char* subfolder, bool lastVisit, const char* keyword)
    : m_bLastVisit(lastVisit), m_sKeyword(keyword ? keyword : "") {
    char home[kModuleFolderSize];
    if (HRESULT hr = GetModuleFolder(home); hr != S_OK) {
        TraceMessage(" RecordBase GetModuleFolder Fail. HRESULT:0x%x \r\n", hr);
    } else {
        m_sRootFolder = std::string(home) + subfolder;
    }
    m_pSaver = std::make_unique<CBackgroundSaver>();
}

CRecordBase::~CRecordBase() = default;

const char* CRecordBase::GetModuleName() const {
    return "Log";
}

bool CRecordBase::Concerns(const char* body) const {
    return std::strncmp(body, m_sKeyword.data(), m_sKeyword.size()) == 0;
}

void CRecordBase::SetMessageMax(int messageMax) {
    std::lock_guard lock(m_Lock);
    m_nMessageMax = messageMax;
}

int CRecordBase::Write(std::int64_t time, const char* player, const char* peerAddress, const char* body) {
    if (!player || !peerAddress || !body)
        return 0;
    std::lock_guard lock(m_Lock);
    if (!Accepts(player))
        return 0;
    return Record(LocalTimeOf(time), player, peerAddress, body);
}

void CRecordBase::WriteAll(const PlayerMessage* messages, std::size_t count) {
    std::lock_guard lock(m_Lock);
    for (std::size_t i = 0; i < count; ++i)
        Write(messages[i].nTime, messages[i].szPlayer, messages[i].szAddress, messages[i].szBody);
}

const std::tm& CRecordBase::LocalTimeOf(std::int64_t time) {
    if (!m_bTmValid || time != m_nTmTime) {
        m_Tm = platform::LocalTime(time);
        m_nTmTime = time;
        m_bTmValid = true;
    }
    return m_Tm;
}

bool CRecordBase::Accepts(const char* player) const {
    if (m_sRootFolder.empty()) {
        TraceMessage(" RecordBase Write NoRootFolder. \r\n Module:%s \r\n", GetModuleName());
        return false;
    }
    std::string_view name(player);
    // The names of the summary sections and files are reserved: a player called so would add its
    // figures to the play counts or take the place of those files.
    bool safe = !name.empty() && name.size() <= kPlayerNameMax && name != "." && name != ".." &&
                !EqualNoCase(name, "LAST_VISIT") && !EqualNoCase(name, "SUMMARY") && !EqualNoCase(name, "COUNT");
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            safe = false;
    if (!safe) {
        TraceMessage(" RecordBase Write InvalidPlayerName. \r\n Module:%s \r\n Player:%s \r\n",
                     GetModuleName(), Printable(player).c_str());
    }
    return safe;
}

const CRecordBase::Day& CRecordBase::DayOf(const std::tm& tm) {
    if (tm.tm_year == m_Day.year && tm.tm_yday == m_Day.yearDay)
        return m_Day;
    using platform::Links;
    std::string name = platform::FormatTime("%Y %B %d", tm);
    std::string root = m_sRootFolder.substr(0, m_sRootFolder.size() - 1);
    bool usable = platform::CreateFolder(root, Links::Refuse);
    std::string folder = m_sRootFolder + name;
    if (!platform::IsFolder(folder, Links::Refuse)) {
        // A day folder made under another spelling of the month (by hand, or copied from a case-blind
        // system) is the same day: keep using it.
        std::string existing = platform::FindEntryNoCase(m_sRootFolder, name);
        if (!existing.empty() && platform::IsFolder(m_sRootFolder + existing, Links::Refuse)) {
            folder = m_sRootFolder + existing;
        } else {
            // A failure to create shows when the files are written; a link in place of the folder
            // would send the day's files elsewhere.
            usable = platform::CreateFolder(folder) && platform::IsFolder(folder, Links::Refuse) && usable;
        }
    }
    folder += '/';
    // Likewise a summary file of another spelling; the player names that could clash are refused.
    auto iniFile = [&folder](const char* fileName) {
        std::string existing = platform::FindEntryNoCase(folder, fileName);
        return folder + (existing.empty() ? fileName : existing);
    };
    m_Day = {tm.tm_year, tm.tm_yday, folder, iniFile("LAST_VISIT.TXT"), iniFile("SUMMARY.TXT"), usable};
    if (!usable)
        TraceMessage(" RecordBase DayFolder NotAFolder (link?). \r\n Folder:%s \r\n", folder.c_str());
    return m_Day;
}

CProfileReader& CRecordBase::ChooseCache(const std::string& path) {
    if (m_CacheA.HoldsNoCase(path))
        return m_CacheA;
    if (m_CacheB.HoldsNoCase(path))
        return m_CacheB;
    if (m_CacheA.GetFileName().empty()) {
        m_CacheA.Open(path);
        return m_CacheA;
    }
    if (m_CacheB.GetFileName().empty()) {
        m_CacheB.Open(path);
        return m_CacheB;
    }
    m_CacheA.Open(path);
    m_CacheB.Close();
    return m_CacheA;
}

int CRecordBase::Record(const std::tm& tm, const char* player, const char* peerAddress, const char* body) {
    const Day& day = DayOf(tm);
    if (!day.bUsable)
        return 0;  // traced when the day was looked up
    if (m_sCurrentFolder != day.folder) {
        // A new day: what is buffered belongs to the previous day's folder and goes there first.
        if (!m_sCurrentFolder.empty() && !EqualNoCase(m_sCurrentFolder, day.folder))
            Flush(true);
        m_PlayerFiles.CloseAll();  // the previous day's files are done with
        m_sCurrentFolder = day.folder;
    }

    // A player has one queue per day folder; only a queue kept back by a failed write-out can belong
    // to another day than the latest queue, so the latest is the one to extend.
    PlayerQueue* queue = nullptr;
    if (auto found = m_QueueIndex.find(std::string_view(player)); found != m_QueueIndex.end()) {
        queue = &m_PlayerQueues[found->second];
        if (queue->folder != day.folder)
            queue = nullptr;
    }
    if (!queue) {
        m_QueueIndex.insert_or_assign(std::string(player), m_PlayerQueues.size());
        if (m_SpareQueues.empty()) {
            queue = &m_PlayerQueues.emplace_back(PlayerQueue{player, day.folder, {}, 0});
        } else {
            // A queue written out before, whose texts keep their memory: no allocation per player and
            // write-out.
            queue = &m_PlayerQueues.emplace_back(std::move(m_SpareQueues.back()));
            m_SpareQueues.pop_back();
            queue->name.assign(player);
            queue->folder.assign(day.folder);
        }
    }
    std::string& lines = queue->lines;
    std::size_t addressLength = std::strlen(peerAddress);
    std::size_t bodyLength = std::strlen(body);
    char clock[kClockLength];
    FormatClock(clock, tm);
    lines.reserve(lines.size() + kClockLength + 4 + addressLength + bodyLength);
    lines.append(clock, kClockLength);
    lines += ' ';
    lines.append(peerAddress, addressLength);
    lines += ' ';
    lines.append(body, bodyLength);
    lines += "\r\n";
    ++queue->count;
    ++m_nBuffered;

    // A player heard from again within the same second leaves LAST_VISIT.TXT as it is: under a flood
    // that spares most of the cache's lookups and the saver's requests.
    if (m_bLastVisit && std::memcmp(queue->lastVisit, clock, kClockLength) != 0) {
        std::memcpy(queue->lastVisit, clock, kClockLength);
        CProfileReader& cache = ChooseCache(day.lastVisitPath);
        cache.SetString("last_visit", player, std::string_view(clock, kClockLength));
        m_pSaver->Request(&cache);
    }

    if (m_nBuffered >= m_nMessageMax) {
        // The caches as they stand after this write-out are written by the saver: the messages behind
        // do not wait for the file system. Flush(true) still saves before it returns.
        WriteOut();
        SaveCaches(true);
    }
    return 0;
}

void CRecordBase::Flush(bool save) {
    std::lock_guard lock(m_Lock);
    WriteOut();
    if (save)
        SaveCaches(false);
}

void CRecordBase::SaveCaches(bool inBackground) {
    // The summary caches change only at write-outs (ApplySummed), so what the saver finds in them later
    // is still the state of a write-out; LAST_VISIT.TXT follows every message anyway.
    for (CProfileReader* cache : {&m_CacheA, &m_CacheB}) {
        if (!inBackground)
            cache->Save();  // nothing to do for a cache without a file or without changes
        else if (!cache->GetFileName().empty())
            m_pSaver->Request(cache);
    }
}

void CRecordBase::WriteOut() {
    std::lock_guard lock(m_Lock);
    std::deque<PlayerQueue> kept;
    int keptLines = 0;
    std::string ensuredFolder;
    while (!m_PlayerQueues.empty()) {
        PlayerQueue& queue = m_PlayerQueues.front();
        if (queue.folder != ensuredFolder) {
            // The folders may have been removed since the day began; a failure shows below.
            platform::CreateFolder(m_sRootFolder);
            platform::CreateFolder(queue.folder);
            ensuredFolder = queue.folder;
        }
        std::string& file = m_sFileScratch;
        file.assign(queue.folder).append(queue.name).append(".txt");
        platform::AppendResult result = m_PlayerFiles.Append(file, queue.lines.data(), queue.lines.size());
        if (result.written < queue.lines.size()) {
            // What was written stays written; the rest (possibly the tail of a line) waits for the next
            // write-out, behind no other player.
            if (result.written > 0) {
                queue.lines.erase(0, result.written);
                queue.count = static_cast<int>(std::count(queue.lines.begin(), queue.lines.end(), '\n'));
            }
            TraceMessage(" RecordBase WriteOut WriteFile Fail. \r\n File:%s \r\n Error:%d \r\n Lines:%d \r\n",
                         file.c_str(), result.error, queue.count);
            keptLines += queue.count;
            kept.push_back(std::move(queue));
        } else if (m_SpareQueues.size() < kSpareQueuesMax && queue.lines.capacity() <= kSpareLinesBytesMax) {
            queue.lines.clear();
            queue.count = 0;
            std::memset(queue.lastVisit, 0, sizeof queue.lastVisit);
            m_SpareQueues.push_back(std::move(queue));
        }
        m_PlayerQueues.pop_front();
    }
    // Lines kept back do not count towards the message maximum (they would force a write-out with every
    // message); their number is bounded instead, the oldest going first.
    while (keptLines > kKeptLinesMax) {
        const PlayerQueue& oldest = kept.front();
        TraceMessage(" RecordBase WriteOut KeptLinesDropped. \r\n File:%s%s.txt \r\n Lines:%d \r\n",
                     oldest.folder.c_str(), oldest.name.c_str(), oldest.count);
        keptLines -= oldest.count;
        kept.pop_front();
    }
    m_nBuffered = 0;
    ApplySummed();
    m_PlayerQueues.swap(kept);
    m_QueueIndex.clear();
    for (std::size_t i = 0; i < m_PlayerQueues.size(); ++i)
        m_QueueIndex.insert_or_assign(m_PlayerQueues[i].name, i);
}

int CRecordBase::RecordSummed(std::int64_t time, const char* player, const char* peerAddress, const char* body,
                              const char* traceName, bool counted) {
    const std::size_t nameStart = m_sKeyword.size() + 2;  // keyword, then ": "
    std::string_view name;
    std::int64_t value = 0;
    if (!SplitSummedBody(body, nameStart, name, value)) {
        if (std::strchr(body, ';'))
            TraceMessage(" %s Write BodyTooShort. \r\n Player:%s \r\n", traceName, player);
        return 0;
    }
    const std::tm& tm = LocalTimeOf(time);
    const Day& day = DayOf(tm);
    if (!day.bUsable)
        return 0;  // traced when the day was looked up
    if (IsSummaryKey(name))
        AddToSummary(day.summaryPath, player, name, value, counted);
    else
        TraceNotSummed(player, name);
    return Record(tm, player, peerAddress, body);
}

bool CRecordBase::SplitSummedBody(const char* body, std::size_t nameStart, std::string_view& name,
                                  std::int64_t& value) {
    const char* semicolon = std::strrchr(body, ';');
    if (!semicolon || static_cast<std::size_t>(semicolon - body) < nameStart)
        return false;
    name = std::string_view(body + nameStart, static_cast<std::size_t>(semicolon - body) - nameStart);
    value = ParseDecimal(semicolon + 1);
    return true;
}

bool CRecordBase::IsSummaryKey(std::string_view name) {
    return name.find_first_of("=[]\r\n") == std::string_view::npos;
}

void CRecordBase::TraceNotSummed(const char* player, std::string_view name) const {
    TraceMessage(" RecordBase Write NameNotSummed. \r\n Module:%s \r\n Player:%s \r\n Name:%s \r\n",
                 GetModuleName(), player, Printable(std::string(name).c_str()).c_str());
}

std::int64_t CRecordBase::ParseDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        if (value > (kMax - digit) / 10)
            return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void CRecordBase::AddToSummary(const std::string& summaryPath, const char* player, std::string_view name,
                               std::int64_t value, bool counted) {
    if (summaryPath != m_sSummedPath) {
        ApplySummed();  // the sums of another day's file go there first
        m_sSummedPath = summaryPath;
    }
    m_bSummedCounted = counted;
    auto found = m_SummedNameIndex.find(name);
    if (found == m_SummedNameIndex.end()) {
        found = m_SummedNameIndex.emplace(std::string(name), m_SummedNames.size()).first;
        m_SummedNames.push_back({std::string(name)});
    }
    SummedName& summed = m_SummedNames[found->second];
    ++summed.count;
    if (__builtin_add_overflow(summed.sum, value, &summed.sum))
        summed.sum = value < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    m_SummedPlays.push_back({player, found->second, value});
}

void CRecordBase::ApplySummed() {
    if (m_sSummedPath.empty())
        return;
    CProfileReader& cache = ChooseCache(m_sSummedPath);
    if (m_bSummedCounted) {
        for (const SummedName& summed : m_SummedNames)
            AddToValue(cache, "COUNT", summed.name, summed.count);
    }
    for (const SummedName& summed : m_SummedNames)
        AddToValue(cache, "SUMMARY", summed.name, summed.sum);
    for (const SummedPlay& play : m_SummedPlays)
        AddToValue(cache, play.player, m_SummedNames[play.name].name, play.value);
    m_sSummedPath.clear();
    m_SummedNames.clear();
    m_SummedNameIndex.clear();
    m_SummedPlays.clear();
}

void CRecordBase::AddToValue(CProfileReader& cache, std::string_view section, std::string_view key,
                             std::int64_t delta) {
    cache.UpdateString(section, key, [delta](std::string& value) {
        std::int64_t sum;
        if (__builtin_add_overflow(ParseDecimal(value.c_str()), delta, &sum))
            sum = delta < 0 ? std::numeric_limits<std::int64_t>::min()
                            : std::numeric_limits<std::int64_t>::max();
        char text[24];
        auto end = std::to_chars(text, text + sizeof text, sum).ptr;
        std::string_view sumText(text, static_cast<std::size_t>(end - text));
        if (value == sumText)
            return false;
        value.assign(sumText);
        return true;
    });
}

}  // namespace VexNamespace
