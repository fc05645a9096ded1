#include "report/StatisticsCsv.h"

#include "profile/Utf8Text.h"

namespace {

void AppendField(std::string& row, const std::string& text) {
    if (!row.empty())
        row += ',';
    std::string field = ToValidUtf8(text);
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        row += field;
        return;
    }
    row += '"';
    for (char c : field) {
        if (c == '"')
            row += '"';
        row += c;
    }
    row += '"';
}

}  // namespace

ReportResult WriteStatisticsCsv(const std::string& path, const std::vector<ContentTally>& tallies,
                                DocumentStore& store) {
    std::string text;
    std::string row;
    for (const char* title : {"Content ID", "Filename", "Plays", "Seconds"})
        AppendField(row, title);
    if (!tallies.empty()) {
        for (const PlayerPlays& player : tallies.front().players)
            AppendField(row, player.hostName);
    }
    text += row + "\r\n";
    for (const ContentTally& tally : tallies) {
        row.clear();
        AppendField(row, tally.contentId);
        AppendField(row, tally.fileName);
        AppendField(row, std::to_string(tally.playCount));
        AppendField(row, std::to_string(tally.totalDuration));
        for (const PlayerPlays& player : tally.players)
            AppendField(row, std::to_string(player.plays.size()));
        text += row + "\r\n";
    }

    return ReplaceDocument(store, path, text);
}
