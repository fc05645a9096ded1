/*
 * Writes StatusReport.txt for a project. Each section of the player profile is matched with its
 * last visit time from today's LAST_VISIT.TXT. Players not heard from within the period are listed
 * as disconnected, followed by a padded, tab-separated table of all players. Column widths come
 * from a first pass over all sections, the summary included, before the text is built. The file
 * goes to the working folder and is copied to the output folder when one is set.
 */
#include "mailer/StatusReportWriter.h"

#include <algorithm>
#include <cstdlib>

#include "mailer/ReadOnlyIni.h"
#include "platform/AsciiCase.h"
#include "platform/Files.h"
#include "platform/LocalTime.h"
#include "profile/ProfilePaths.h"

namespace {

constexpr const char* kSummarySection = "summary";

/// Length in UTF-16 units: the columns have always been measured in them.
std::size_t Utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (unsigned char c : text) {
        // Continuation bytes (10xxxxxx) add nothing; a lead byte of 0xF0 or more starts a
        // four-byte sequence, a surrogate pair in UTF-16, so it counts 2. "é" counts 1, a
        // four-byte emoji 2.
        if ((c & 0xC0) == 0x80)
            continue;
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string PadTo(const std::string& text, std::size_t width) {
    const std::size_t length = Utf16Length(text);
    // Pads with spaces up to the width but never cuts a longer text.
    return length >= width ? text : text + std::string(width - length, ' ');
}

int LeadingNumber(const std::string& text) {
    // atoi reads leading digits only, so text without a number gives 0.
    return std::atoi(text.c_str());
}

/// The day's LAST_VISIT.TXT below the working folder, names matched without regard to case; empty when
/// the day folder or the file does not exist (then every player reads as not heard from).
std::string LastVisitPath(const std::string& logFolder, std::int64_t now) {
    const std::string logRoot = logFolder + "/log";
    // The day folder's name is the run date formatted as "%Y %B %d" (full month name), matched
    // without regard to case.
    const std::string day = platform::FindEntryNoCase(logRoot, platform::FormatLocalTime("%Y %B %d", now));
    if (day.empty())
        return {};
    const std::string file = platform::FindEntryNoCase(logRoot + "/" + day, "LAST_VISIT.TXT");
    return file.empty() ? std::string() : logRoot + "/" + day + "/" + file;
}

struct PlayerLine {
    std::string hostName, lastVisit, description1, description2, description3;
};

}  // namespace

bool ElapsedSinceLastVisit(const std::string& lastVisit, int periodMinutes, int nowHour, int nowMinute) {
    const std::size_t colon = lastVisit.find(':');
    const int hours = LeadingNumber(lastVisit.substr(0, colon));
    // Without a colon the whole text is the hour and the minutes are 0; only the two characters
    // after the colon are read as minutes.
    const int minutes = colon == std::string::npos ? 0 : LeadingNumber(lastVisit.substr(colon + 1, 2));
    // Minutes since the last visit, compared with the period. A visit at 13:40 checked at 14:00
    // with period 15 gives (14-13)*60-40+0 = 20 > 15, so the player is disconnected; exactly 15 is
    // not. Both times are taken as the same day.
    return (nowHour - hours) * 60 - minutes + nowMinute > periodMinutes;
}

bool StatusReportWriter(RunContext& context, const std::string& project, int periodMinutes) {
    RunLog& log = *context.log;
    log.PrintAndLog("Generating player status report");
    const std::string logFolder = ProjectLogFolder(context, project);
    if (logFolder.empty()) {
        log.PrintAndLog("Invalid project name");
        return false;
    }
    const ReadOnlyIni players(ProfileFilePath(context.programFolder, project, ProfileKind::Player));
    const std::string lastVisitPath = LastVisitPath(logFolder, context.now);
    // An empty path from LastVisitPath reads as no sections, so every last visit is empty.
    const ReadOnlyIni lastVisits(lastVisitPath);
    const std::tm now = platform::LocalTime(context.now);

    std::vector<PlayerLine> lines;
    const CSectionData* summary = nullptr;
    // Widths start at the header lengths and then take twice each value's length; columns 3 and 4
    // start at 0, and the fifth column is never padded.
    std::size_t widths[4] = {Utf16Length("Hostname"), Utf16Length("Log time"), 0, 0};
    for (const CSectionData& section : players.Sections()) {
        PlayerLine line;
        line.hostName = section.Name();
        line.lastVisit = lastVisits.Value("last_visit", section.Name());
        section.GetString(line.description1, "description1");
        section.GetString(line.description2, "description2");
        section.GetString(line.description3, "description3");
        // The summary's values are the column titles; they count for the widths like any row.
        widths[0] = std::max(widths[0], 2 * Utf16Length(line.hostName));
        widths[1] = std::max(widths[1], 2 * Utf16Length(line.lastVisit));
        widths[2] = std::max(widths[2], 2 * Utf16Length(line.description1));
        widths[3] = std::max(widths[3], 2 * Utf16Length(line.description2));
        // Only the first summary section supplies the column titles; summary sections are never
        // counted as players.
        if (platform::EqualsNoCase(section.Name(), kSummarySection)) {
            if (summary == nullptr)
                summary = &section;
            continue;
        }
        lines.push_back(std::move(line));
    }

    // Pointers into lines stay valid because lines is not changed after this point.
    std::vector<const PlayerLine*> disconnected;
    for (const PlayerLine& line : lines)
        if (line.lastVisit.empty() ||
            ElapsedSinceLastVisit(line.lastVisit, periodMinutes, now.tm_hour, now.tm_min))
            disconnected.push_back(&line);

    // The report uses CRLF line ends throughout.
    std::string text = "Connection summary: \r\n";
    text += "Number of players: " + std::to_string(lines.size()) + "\r\n";
    text += "Number of disconnected players: " + std::to_string(disconnected.size()) + "\r\n";
    for (std::size_t i = 0; i < disconnected.size(); ++i) {
        const PlayerLine& line = *disconnected[i];
        text += "Disconnected players " + std::to_string(i + 1) + ": " + line.hostName + " " +
                line.description1 + " " + line.description2 + " " + line.description3 + " \r\n";
    }
    text += "\r\n\r\n";
    auto row = [&](const std::string& c1, const std::string& c2, const std::string& c3, const std::string& c4,
                   const std::string& c5) {
        text += PadTo(c1, widths[0]) + "\t" + PadTo(c2, widths[1]) + "\t" + PadTo(c3, widths[2]) + "\t" +
                PadTo(c4, widths[3]) + "\t" + c5 + "\r\n";
    };
    std::string title1, title2, title3;
    if (summary != nullptr) {
        summary->GetString(title1, "description1");
        summary->GetString(title2, "description2");
        summary->GetString(title3, "description3");
    }
    row("Hostname", "Log time", title1, title2, title3);
    for (const PlayerLine& line : lines)
        row(line.hostName, line.lastVisit, line.description1, line.description2, line.description3);

    const std::string path = context.tempFolder + "/StatusReport.txt";
    // A failed write raises an alert and ends the step before any copy is made.
    if (platform::ReplaceFile(path, text, platform::Durability::Cached) != 0) {
        log.Alert("Fail to save the file.");
        return false;
    }
    if (!context.outputFolder.empty())
        CopyToOutputFolder(context, path, "StatusReport.txt");
    return true;
}
