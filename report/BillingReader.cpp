#include "report/BillingReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "report/BillingLine.h"
#include "report/FolderListing.h"
#include "report/LocalCalendar.h"
#include "report/TallyIndex.h"

namespace {

constexpr std::size_t kReadBlock = 256 * 1024;  // large reads, small enough to stay in the cache
constexpr unsigned kLinesPerCheck = 4096;       // lines between two KeepGoing calls

// What the reading of one period has planned and shared between its threads. The files to read are
// resolved before any thread starts, so which player owns a file that two of them resolve to does not
// depend on timing.
struct ReadPlan {
    std::vector<report_calendar::DayClock> days;
    std::vector<std::vector<std::string>> paths;  // [player][day]; empty: nothing to read
    std::size_t units = 0;                        // days x players: one progress step each
    std::vector<std::string> unlisted;            // day folders that exist but could not be listed
};

// Shared state of the threads of one read.
struct ReadShared {
    std::atomic<std::size_t> nextPlayer{0};
    std::atomic<std::size_t> started{0};  // units begun, in any thread
    std::atomic<bool> cancelled{false};
};

enum class FileOutcome { Read, Cancelled, Failed };

// One thread's reading: whole players at a time, their plays gathered apart from the tallies and handed
// over when the player is done, so threads never write the same memory.
class PlayerReader {
  public:
    PlayerReader(std::vector<ContentTally>& tallies, const TallyIndex& index, const ReportPeriod& period,
                 const ReadPlan& plan, ReadShared& shared, std::function<bool()> keepGoing)
        : m_Tallies(tallies),
          m_Index(index),
          m_Period(period),
          m_Days(plan.days),
          m_Plan(plan),
          m_Shared(shared),
          m_KeepGoing(std::move(keepGoing)),
          m_Buffer(kReadBlock),
          m_Plays(tallies.size()),
          m_Counts(tallies.size(), 0),
          m_Durations(tallies.size(), 0) {}

    /// Takes players until none are left or the read is cancelled. `beforeUnit` runs before each file.
    void Run(const std::function<void()>& beforeUnit);

    /// Adds this thread's counts to the tallies; after the thread has ended.
    void AddCountsTo(std::vector<ContentTally>& tallies) const {
        for (std::size_t c = 0; c < tallies.size(); ++c) {
            tallies[c].playCount += m_Counts[c];
            tallies[c].totalDuration += m_Durations[c];
        }
    }

    std::vector<std::pair<std::size_t, std::string>> failed;  // (unit, path), unit = day x players + player

  private:
    enum class LinesOutcome { More, EndOfFile, Cancelled };

    FileOutcome ReadFile(const std::string& path, report_calendar::DayClock& clock);
    LinesOutcome TakeLines(const char*& begin, const char* end, report_calendar::DayClock& clock);

    std::vector<ContentTally>& m_Tallies;
    const TallyIndex& m_Index;
    ReportPeriod m_Period;
    std::vector<report_calendar::DayClock> m_Days;  // a copy: each thread fills its own change-day clocks
    const ReadPlan& m_Plan;
    ReadShared& m_Shared;
    std::function<bool()> m_KeepGoing;
    std::vector<char> m_Buffer;
    std::vector<std::vector<PlayRecord>> m_Plays;  // of the current player, by tally position; reused
    std::vector<std::int64_t> m_Counts;
    std::vector<std::int64_t> m_Durations;
    unsigned m_nLinesToCheck = kLinesPerCheck;
};

void PlayerReader::Run(const std::function<void()>& beforeUnit) {
    const std::size_t players = m_Plan.paths.size();
    for (std::size_t player; (player = m_Shared.nextPlayer.fetch_add(1)) < players;) {
        for (std::size_t day = 0; day < m_Days.size(); ++day) {
            m_Shared.started.fetch_add(1);
            if (beforeUnit)
                beforeUnit();
            if (m_Shared.cancelled.load(std::memory_order_relaxed))
                return;
            const std::string& path = m_Plan.paths[player][day];
            if (path.empty())
                continue;
            FileOutcome outcome = ReadFile(path, m_Days[day]);
            if (outcome == FileOutcome::Cancelled)
                return;
            if (outcome == FileOutcome::Failed)
                failed.emplace_back(day * players + player, path);
        }
        // Copied at their final size: the gathering vectors keep their room for the next player, and the
        // tallies get no growth slack.
        for (std::size_t c = 0; c < m_Plays.size(); ++c) {
            m_Tallies[c].players[player].plays.assign(m_Plays[c].begin(), m_Plays[c].end());
            m_Plays[c].clear();
        }
    }
}

FileOutcome PlayerReader::ReadFile(const std::string& path, report_calendar::DayClock& clock) {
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
        LinesOutcome lines = TakeLines(begin, end, clock);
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
PlayerReader::LinesOutcome PlayerReader::TakeLines(const char*& begin, const char* end,
                                                   report_calendar::DayClock& clock) {
    const char* p = begin;
    while (const char* lineEnd =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
        std::size_t length = static_cast<std::size_t>(lineEnd - p);
        if (length > 0 && lineEnd[-1] == '\r')
            --length;
        std::string_view line(p, length);
        p = lineEnd + 1;
        if (length <= 7)
            return LinesOutcome::EndOfFile;
        if (--m_nLinesToCheck == 0) {
            m_nLinesToCheck = kLinesPerCheck;
            if (m_Shared.cancelled.load(std::memory_order_relaxed) || (m_KeepGoing && !m_KeepGoing()))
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
        std::ptrdiff_t position = m_Index.Find(name);
        if (position < 0)
            continue;
        std::size_t c = static_cast<std::size_t>(position);
        duration = CountedDuration(m_Tallies[c], duration);
        ++m_Counts[c];
        m_Durations[c] += duration;
        m_Plays[c].push_back({time, duration});
    }
    begin = p;
    return LinesOutcome::More;
}

ReadPlan MakePlan(const std::vector<std::string>& players, const ReportPeriod& period,
                  const std::string& workingFolder) {
    ReadPlan plan;
    std::vector<std::int64_t> midnights = FolderDays(period);
    plan.units = midnights.size() * players.size();
    plan.paths.assign(players.size(), std::vector<std::string>(midnights.size()));
    const std::string billingFolder = workingFolder + "/billing/";
    std::optional<FolderListing> dayFolders;  // listed only when a day folder is missing as spelled
    for (std::size_t d = 0; d < midnights.size(); ++d) {
        plan.days.emplace_back(midnights[d]);
        std::string dayName = platform::FormatTime("%Y %B %d", plan.days.back().Date());
        if (!platform::IsFolder(billingFolder + dayName)) {
            if (!dayFolders)
                dayFolders.emplace(billingFolder);
            std::string found = dayFolders->Resolve(dayName);
            if (found.empty())
                continue;
            dayName = found;
        }
        const std::string dayFolder = billingFolder + dayName + "/";
        FolderListing files(dayFolder);
        if (!files.Listed())
            plan.unlisted.push_back(dayFolder);
        std::set<std::string> taken;  // a file two players resolve to is read once, for the first
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (!IsSafeHostName(players[i]))
                continue;
            std::string fileName = files.Resolve(players[i] + ".txt");
            if (!fileName.empty() && taken.insert(fileName).second)
                plan.paths[i][d] = dayFolder + fileName;
        }
    }
    return plan;
}

unsigned ThreadsFor(unsigned wanted, std::size_t players) {
    if (wanted == 0)
        wanted = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    return static_cast<unsigned>(std::min<std::size_t>(wanted, std::max<std::size_t>(players, 1)));
}

}  // namespace

std::vector<ContentTally> MakeTallies(const std::vector<_CCONTENT>& contents,
                                      const std::string& descriptionTitle,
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
        duration = CountedDuration(tally, duration);
        ++tally.playCount;
        tally.totalDuration += duration;
        tally.players[playerIndex].plays.push_back({time, duration});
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
    const std::uint64_t most =
        (static_cast<std::uint64_t>(period.end) - static_cast<std::uint64_t>(period.start)) / (22 * 3600) + 2;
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

BillingReadResult ReadBillingPeriod(std::vector<ContentTally>& tallies,
                                    const std::vector<std::string>& players, const ReportPeriod& period,
                                    const std::string& workingFolder, ReportProgress* progress,
                                    unsigned threads) {
    ReadPlan plan = MakePlan(players, period, workingFolder);
    if (progress)
        progress->SetRange(static_cast<std::int64_t>(plan.units));
    TallyIndex index(tallies);
    ReadShared shared;

    // Only this thread talks to the progress: it steps for every unit begun anywhere, before the file of
    // its own unit and while it waits for the others.
    std::size_t stepped = 0;
    auto stepStarted = [&] {
        if (!progress)
            return;
        for (std::size_t begun = shared.started.load(); stepped < begun && !shared.cancelled; ++stepped) {
            if (!progress->Step())
                shared.cancelled = true;
        }
    };
    auto keepGoing = [&] {
        stepStarted();
        if (progress && !shared.cancelled && !progress->KeepGoing())
            shared.cancelled = true;
        return !shared.cancelled;
    };

    std::vector<std::unique_ptr<PlayerReader>> readers;
    for (unsigned t = ThreadsFor(threads, players.size()); t > 0; --t) {
        readers.push_back(std::make_unique<PlayerReader>(
            tallies, index, period, plan, shared,
            readers.empty() ? std::function<bool()>(keepGoing) : std::function<bool()>()));
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    std::size_t running = readers.size() - 1;
    std::vector<std::exception_ptr> errors(readers.size());
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < readers.size(); ++t) {
        auto help = [&, t] {
            try {
                readers[t]->Run({});
            } catch (...) {
                errors[t] = std::current_exception();
                shared.cancelled = true;
            }
            std::lock_guard<std::mutex> lock(doneMutex);
            --running;
            doneSignal.notify_one();
        };
        try {
            helpers.emplace_back(help);
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> lock(doneMutex);
            --running;  // no thread to be had: the others take its players
        }
    }
    try {
        readers[0]->Run(stepStarted);
    } catch (...) {
        errors[0] = std::current_exception();
        shared.cancelled = true;
    }
    for (;;) {
        std::unique_lock<std::mutex> lock(doneMutex);
        if (doneSignal.wait_for(lock, std::chrono::milliseconds(50), [&] { return running == 0; }))
            break;
        lock.unlock();
        keepGoing();
    }
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }

    BillingReadResult result;
    stepStarted();
    if (shared.cancelled) {
        result.cancelled = true;
        return result;
    }
    result.unreadFiles = std::move(plan.unlisted);
    std::vector<std::pair<std::size_t, std::string>> failed;
    for (const std::unique_ptr<PlayerReader>& reader : readers) {
        reader->AddCountsTo(tallies);
        failed.insert(failed.end(), reader->failed.begin(), reader->failed.end());
    }
    std::sort(failed.begin(), failed.end());
    for (auto& [unit, path] : failed)
        result.unreadFiles.push_back(std::move(path));
    return result;
}
