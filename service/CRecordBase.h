// Public: the log writer, and the base of the billing and content-update-size writers.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AppendFileCache.h"
#include "service/CBackgroundSaver.h"
#include "service/CProfileReader.h"
#include "service/NameIndex.h"
#include "service/PlayerMessage.h"

namespace VexNamespace {

/// A record writer (module of the log server) turns player messages into one branch of the log tree
/// below the service's home folder (GetModuleFolder). The log writer itself keeps
///   <home>/log/<day>/<player>.txt    one line per message: "%H:%M:%S <peer address> <body>\r\n"
///   <home>/log/<day>/LAST_VISIT.TXT  [last_visit] <player>=<%H:%M:%S of the player's latest message>
/// where <day> is the message time formatted "%Y %B %d" in local time, English month names. Lines are
/// buffered per player and appended in bulk when the message maximum is reached, when the day changes or
/// when Flush is called. LAST_VISIT.TXT follows every message: it is replaced atomically by a background
/// saver within moments of a change (CBackgroundSaver::kCoalesce), and by Flush(true) before that
/// returns. The summaries (SUMMARY.TXT of the derived writers) are saved as they stand after each
/// write-out: by the background saver when the message maximum caused it, before returning for
/// Flush(true) and a new day.
///
/// Threads: every operation may be called from any thread at any time; one recursive lock serialises
/// all of a writer's work. Nothing throws.
///
/// Player names that would leave the log tree or hit the writer's own files or summary sections (empty,
/// "/", "\\", control characters, "." or "..", longer than 31 characters, LAST_VISIT, SUMMARY or COUNT in
/// any case) are dropped and traced. A player file that cannot be written keeps its lines for the next write-outs, without
/// holding back the other players; at most kKeptLinesMax such lines are kept per writer, beyond that the
/// oldest are dropped and traced.
class CRecordBase {
  public:
    static constexpr int kKeptLinesMax = 20000;
    static constexpr std::size_t kPlayerNameMax = 31;
    /// Player files kept open between write-outs, so that each write-out costs one write per player.
    static constexpr std::size_t kPlayerFilesOpenMax = 256;

    CRecordBase();
    /// Discards the buffered lines and the summary changes made after the last write-out (the summaries
    /// of that write-out and LAST_VISIT.TXT are brought up to date).
    virtual ~CRecordBase();
    CRecordBase(const CRecordBase&) = delete;
    CRecordBase& operator=(const CRecordBase&) = delete;

    /// Number of buffered messages after which the writer writes them out by itself (1 before any call).
    virtual void SetMessageMax(int messageMax);
    /// Takes one message: `time` in seconds since 1970, the player's name, its dotted IPv4 address and the
    /// message body, all zero-terminated 8-bit texts. Always returns 0.
    virtual int Write(std::int64_t time, const char* player, const char* peerAddress, const char* body);
    /// Write for each of the `count` messages in their order, taking the writer's lock once for them all.
    void WriteAll(const PlayerMessage* messages, std::size_t count);
    /// Appends every buffered line to its player file; with `save`, also saves the summary caches, so
    /// that afterwards the tree holds everything received (what readers and an orderly stop rely on).
    virtual void Flush(bool save);
    /// Appends every buffered line to its player file.
    virtual void WriteOut();
    /// The name the log server announces: "Log", "Billing", "Content Update Size".
    virtual const char* GetModuleName() const;
    /// False for a body that Write ignores at once: one without the writer's keyword. Lets the intake
    /// skip a writer that nothing of a batch is for.
    bool Concerns(const char* body) const;

  protected:
    /// `subfolder` of the home folder with trailing "/"; `lastVisit`: keep LAST_VISIT.TXT; `keyword`: the
    /// beginning of the bodies the writer keeps (null: all).
    CRecordBase(const char* subfolder, bool lastVisit, const char* keyword);

    /// The folders of one day, found (or created) when the day of the messages changes.
    struct Day {
        int year = -1;
        int yearDay = -1;
        std::string folder;         // root + day folder + "/"
        std::string lastVisitPath;  // folder + "LAST_VISIT.TXT"
        std::string summaryPath;    // folder + "SUMMARY.TXT"
        bool bUsable = false;       // the writer's folder and the day folder are folders, not links
    };

    /// Under m_Lock. False (traced) if the message must be dropped: no root folder, or a player name
    /// that is no safe file name.
    bool Accepts(const char* player) const;
    /// Under m_Lock: the local time of `time` (seconds since 1970), worked out once per second.
    const std::tm& LocalTimeOf(std::int64_t time);
    /// Under m_Lock: the day of `tm`, its folder created (or found without regard to case). Not usable
    /// (messages of that day are dropped, traced) when a symbolic link stands in place of a folder.
    const Day& DayOf(const std::tm& tm);
    /// Under m_Lock: the cache holding `path` (A or B), else an empty one opened on it, else A re-opened
    /// on it (saving its old file) with B closed.
    CProfileReader& ChooseCache(const std::string& path);
    /// Under m_Lock: saves both caches as they stand now, at once or by the background saver.
    void SaveCaches(bool inBackground);
    /// Under m_Lock, after Accepts: buffers the line, keeps LAST_VISIT.TXT, writes out when due.
    int Record(const std::tm& tm, const char* player, const char* peerAddress, const char* body);

    /// Under m_Lock, after Accepts: the write of the summing writers. A body "<keyword>: " + name + ";" +
    /// value is recorded and its value added to the day's summary (and counted in COUNT when `counted`);
    /// a body without a ";" after the name's start is dropped, traced as `traceName` when it has one at
    /// all; a name that cannot be a summary key is recorded but not summed, traced.
    int RecordSummed(std::int64_t time, const char* player, const char* peerAddress, const char* body,
                     const char* traceName, bool counted);
    /// Leading blanks, optional sign, digits up to the first non-digit; 0 if none; saturating.
    static std::int64_t ParseDecimal(const char* text);

    mutable std::recursive_mutex m_Lock;

  private:
    /// A body "<keyword>" + any text + ";" + value names a summed item from `nameStart` up to its last
    /// ";". False if there is no ";" or it lies before `nameStart`.
    static bool SplitSummedBody(const char* body, std::size_t nameStart, std::string_view& name,
                                std::int64_t& value);
    /// False for a summed name that cannot be a key of SUMMARY.TXT ("=", "[", "]", CR, LF would change the
    /// file's sections or keys): such a message goes to the player's file but not into the summary.
    static bool IsSummaryKey(std::string_view name);
    void TraceNotSummed(const char* player, std::string_view name) const;
    /// Under m_Lock, before the message's Record: adds `value` to `name` in the SUMMARY section (and 1 in
    /// the COUNT section when `counted`) and in the player's section of the summary file `summaryPath`.
    /// The sums reach the summary cache at the next write-out, with the lines they belong to, so that the
    /// summary saved then matches the lines written; a name summed many times between two write-outs is
    /// added to SUMMARY and COUNT once (saturating like every addition).
    void AddToSummary(const std::string& summaryPath, const char* player, std::string_view name,
                      std::int64_t value, bool counted);
    /// Lines of one player for one day folder, in arrival order, ready to be appended.
    struct PlayerQueue {
        std::string name;
        std::string folder;
        std::string lines;
        int count = 0;  // lines held (a part of a line left by a short write counts as one)
        char lastVisit[8] = {};  // the "%H:%M:%S" this queue last put into LAST_VISIT.TXT; zeros: none yet
    };

    /// Sums of the messages taken since the last write-out, for one summary file (AddToSummary).
    struct SummedName {
        std::string name;
        std::int64_t count = 0;
        std::int64_t sum = 0;
    };
    struct SummedPlay {
        std::string player;
        std::size_t name;  // position in m_SummedNames
        std::int64_t value;
    };
    /// Under m_Lock: adds the pending sums to their summary cache, in the order the messages created the
    /// sections and keys.
    void ApplySummed();
    /// Adds `delta` to the decimal value of section/key (missing counts as 0), saturating.
    static void AddToValue(CProfileReader& cache, std::string_view section, std::string_view key,
                           std::int64_t delta);

    const bool m_bLastVisit;
    const std::string_view m_sKeyword;  // empty: every body
    std::string m_sRootFolder;          // home + subfolder, trailing "/"; empty if the home cannot be found
    int m_nMessageMax = 1;
    std::string m_sCurrentFolder;  // day folder of the latest message
    std::deque<PlayerQueue> m_PlayerQueues;
    std::vector<PlayerQueue> m_SpareQueues;  // written out, emptied, kept for new queues
    static constexpr std::size_t kSpareQueuesMax = 1024;
    static constexpr std::size_t kSpareLinesBytesMax = 64 << 10;  // a bigger buffer is given back
    std::string m_sFileScratch;              // the path of the player file being appended to
    NameIndex m_QueueIndex;  // player name → position of that player's latest queue
    int m_nBuffered = 0;     // lines taken since the last write-out
    Day m_Day;
    std::int64_t m_nTmTime = 0;  // the seconds m_Tm belongs to, when m_bTmValid
    bool m_bTmValid = false;
    std::tm m_Tm{};
    std::string m_sSummedPath;               // summary file of the pending sums; empty: none pending
    bool m_bSummedCounted = false;           // the pending sums count plays in COUNT
    std::vector<SummedName> m_SummedNames;   // in order of first appearance
    NameIndex m_SummedNameIndex;             // name → position in m_SummedNames
    std::vector<SummedPlay> m_SummedPlays;   // one per message, in arrival order
    platform::AppendFileCache m_PlayerFiles{kPlayerFilesOpenMax};
    CProfileReader m_CacheA;
    CProfileReader m_CacheB;
    std::unique_ptr<CBackgroundSaver> m_pSaver;  // declared after the caches: ends (saving) before they go
};

}  // namespace VexNamespace
