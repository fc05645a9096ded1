#include "report/BillingReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "report/BillingLine.h"
#include "report/LocalCalendar.h"
#include "report/TallyIndex.h"

namespace {

constexpr std::size_t kReadBlock = 256 * 1024;  // large reads, small enough to stay in the cache
constexpr unsigned kLinesPerCheck = 4096;       // lines between two KeepGoing calls

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The entries of one folder, listed once, for looking names up exactly and then without regard to case.
class FolderListing {
  public:
    explicit FolderListing(const std::string& folder) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = ::readdir(dir)) {
            std::string name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            // Of several spellings, the one that sorts first answers a case-blind look-up, whatever order
            // the folder lists them in.
            auto [it, added] = m_Folded.emplace(LowerAscii(name), name);
            if (!added && name < it->second)
                it->second = name;
            m_Names.insert(std::move(name));
        }
        ::closedir(dir);
    }

    /// The entry named `name`, else one that equals it without regard to ASCII case, else "".
    std::string Resolve(const std::string& name) const {
        if (m_Names.count(name))
            return name;
        auto it = m_Folded.find(LowerAscii(name));
        return it == m_Folded.end() ? std::string() : it->second;
    }

  private:
    std::unordered_set<std::string> m_Names;
    std::map<std::string, std::string> m_Folded;
};

enum class FileOutcome { Read, Cancelled, Failed };

// Reads the billing files of one run; keeps its buffer from file to file.
class PeriodReader {
  public:
    PeriodReader(std::vector<ContentTally>& tallies, const ReportPeriod& period, ReportProgress* progress)
        : m_Index(tallies), m_Period(period), m_pProgress(progress), m_Buffer(kReadBlock) {}

    FileOutcome ReadFile(const std::string& path, std::size_t playerIndex, report_calendar::DayClock& clock);

  private:
    enum class LinesOutcome { More, EndOfFile, Cancelled };
    LinesOutcome TakeLines(const char*& begin, const char* end, std::size_t playerIndex,
                           report_calendar::DayClock& clock);

    TallyIndex m_Index;
    ReportPeriod m_Period;
    ReportProgress* m_pProgress;
    std::vector<char> m_Buffer;
    unsigned m_nLinesToCheck = kLinesPerCheck;
};

FileOutcome PeriodReader::ReadFile(const std::string& path, std::size_t playerIndex,
                                   report_calendar::DayClock& clock) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno == ENOENT ? FileOutcome::Read : FileOutcome::Failed;  // gone since the listing: nothing
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileOutcome::Read;  // a folder or device of that name is no billing file
    }
    FileOutcome outcome = FileOutcome::Read;
    std::size_t held = 0;  // bytes of an unfinished line kept at the front of the buffer
    for (;;) {
        if (held == m_Buffer.size())
            m_Buffer.resize(m_Buffer.size() * 2);  // one line longer than the buffer
        ssize_t n = ::read(fd, m_Buffer.data() + held, m_Buffer.size() - held);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            outcome = FileOutcome::Failed;
            break;
        }
        if (n == 0)
            break;  // what is held has no line end yet: a line being written, left for the next run
        const char* begin = m_Buffer.data();
        const char* end = begin + held + static_cast<std::size_t>(n);
        LinesOutcome lines = TakeLines(begin, end, playerIndex, clock);
        if (lines == LinesOutcome::Cancelled) {
            outcome = FileOutcome::Cancelled;
            break;
        }
        if (lines == LinesOutcome::EndOfFile)
            break;
        held = static_cast<std::size_t>(end - begin);
        std::memmove(m_Buffer.data(), begin, held);
    }
    ::close(fd);
    return outcome;
}

// Takes the complete lines of [begin, end); `begin` is left at the first byte not taken.
PeriodReader::LinesOutcome PeriodReader::TakeLines(const char*& begin, const char* end, std::size_t playerIndex,
                                                   report_calendar::DayClock& clock) {
    const char* p = begin;
    while (const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
        std::size_t length = static_cast<std::size_t>(lineEnd - p);
        if (length > 0 && lineEnd[-1] == '\r')
            --length;
        std::string_view line(p, length);
        p = lineEnd + 1;
        if (length <= 7)
            return LinesOutcome::EndOfFile;
        if (--m_nLinesToCheck == 0) {
            m_nLinesToCheck = kLinesPerCheck;
            if (m_pProgress && !m_pProgress->KeepGoing())
                return LinesOutcome::Cancelled;
        }
        int seconds = ParseClockSeconds(line);
        if (seconds < 0)
            continue;
        std::int64_t time = clock.At(seconds);
        if (time < m_Period.start)
            continue;
        if (time > m_Period.end)
            return LinesOutcome::EndOfFile;  // lines are in time order: the rest is later still
        std::string_view name;
        std::int32_t duration;
        if (!ParseBillingLine(line, name, duration))
            continue;
        if (ContentTally* tally = m_Index.Find(name))
            AddPlay(*tally, playerIndex, time, duration);
    }
    begin = p;
    return LinesOutcome::More;
}

}  // namespace

std::vector<ContentTally> MakeTallies(const std::vector<_CCONTENT>& contents, const std::string& descriptionTitle,
                                      const std::vector<std::string>& players) {
    std::vector<PlayerPlays> empty;
    empty.reserve(players.size());
    for (const std::string& host : players)
        empty.push_back({host, {}});
    std::vector<ContentTally> tallies;
    tallies.reserve(contents.size());
    for (const _CCONTENT& content : contents) {
        ContentTally tally;
        tally.fileName = content.name;
        tally.contentId = content.content_id;
        tally.profileDuration = content.duration;
        tally.descriptionTitle = descriptionTitle.empty() ? "Description-1" : descriptionTitle;
        tally.description = content.description1;
        tally.players = empty;
        tallies.push_back(std::move(tally));
    }
    return tallies;
}

bool TallyPlay(std::vector<ContentTally>& tallies, std::size_t playerIndex, std::string_view name,
               std::int64_t time, std::int32_t duration) {
    if (name.empty())
        return false;
    for (ContentTally& tally : tallies) {
        if (tally.fileName != name)
            continue;
        if (playerIndex >= tally.players.size())
            return false;
        AddPlay(tally, playerIndex, time, duration);
        return true;
    }
    return false;
}

bool IsSafeHostName(std::string_view hostName) {
    if (hostName.empty() || hostName == "." || hostName == ".." ||
        platform::EqualsNoCase(hostName, "LAST_VISIT") || platform::EqualsNoCase(hostName, "SUMMARY"))
        return false;
    for (char c : hostName) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

std::vector<std::int64_t> FolderDays(const ReportPeriod& period) {
    std::vector<std::int64_t> days;
    if (period.start > period.end)
        return days;
    std::tm last = platform::LocalTime(period.end);
    std::tm date = platform::LocalTime(period.start);
    date.tm_hour = date.tm_min = date.tm_sec = 0;
    // A calendar day is never shorter than 22 hours; the bound only guards against a C runtime that
    // cannot represent the dates.
    const std::uint64_t most = (static_cast<std::uint64_t>(period.end) - static_cast<std::uint64_t>(period.start)) /
                                   (22 * 3600) + 2;
    while (days.size() < most) {
        std::tm day = date;
        std::int64_t midnight = report_calendar::MakeLocal(day);  // normalises `day`
        if (day.tm_year > last.tm_year || (day.tm_year == last.tm_year && day.tm_yday > last.tm_yday))
            break;
        days.push_back(midnight);
        ++date.tm_mday;
    }
    return days;
}

BillingReadResult ReadBillingPeriod(std::vector<ContentTally>& tallies, const std::vector<std::string>& players,
                                    const ReportPeriod& period, const std::string& workingFolder,
                                    ReportProgress* progress) {
    BillingReadResult result;
    std::vector<std::int64_t> days = FolderDays(period);
    if (progress)
        progress->SetRange(static_cast<std::int64_t>(days.size() * players.size()));
    const std::string billingFolder = workingFolder + "/billing/";
    std::optional<FolderListing> dayFolders;  // listed only when a day folder is missing as spelled
    PeriodReader reader(tallies, period, progress);
    for (std::int64_t midnight : days) {
        report_calendar::DayClock clock(midnight);
        std::string dayName = platform::FormatTime("%Y %B %d", clock.Date());
        if (!platform::IsFolder(billingFolder + dayName)) {
            if (!dayFolders)
                dayFolders.emplace(billingFolder);
            std::string found = dayFolders->Resolve(dayName);
            if (!found.empty())
                dayName = found;
        }
        const std::string dayFolder = billingFolder + dayName + "/";
        FolderListing files(dayFolder);
        std::set<std::string> read;  // files of this day already read for an earlier player
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (progress && !progress->Step()) {
                result.cancelled = true;
                return result;
            }
            if (!IsSafeHostName(players[i]))
                continue;
            std::string fileName = files.Resolve(players[i] + ".txt");
            if (fileName.empty() || !read.insert(fileName).second)
                continue;
            std::string path = dayFolder + fileName;
            FileOutcome outcome = reader.ReadFile(path, i, clock);
            if (outcome == FileOutcome::Cancelled) {
                result.cancelled = true;
                return result;
            }
            if (outcome == FileOutcome::Failed)
                result.unreadFiles.push_back(path);
        }
    }
    return result;
}
