/*
 * Lays the tallies out as rows of strings and hands them to WriteCsvRows, which writes them
 * through the given store.
 */
#include "report/StatisticsCsv.h"

#include "report/CsvTable.h"

ReportResult WriteStatisticsCsv(const std::string& path, const std::vector<ContentTally>& tallies,
                                DocumentStore& store) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"Content ID", "Filename", "Plays", "Seconds"});
    if (!tallies.empty()) {
        // Host columns come from the first tally only, while each row adds its own players' play
        // counts, so columns line up only when every tally lists the same players in the same
        // order; no tallies gives just the header.
        for (const PlayerPlays& player : tallies.front().players)
            rows.front().push_back(player.hostName);
    }
    for (const ContentTally& tally : tallies) {
        std::vector<std::string> row{tally.contentId, tally.fileName, std::to_string(tally.playCount),
                                     std::to_string(tally.totalDuration)};
        for (const PlayerPlays& player : tally.players)
            row.push_back(std::to_string(player.plays.size()));
        rows.push_back(std::move(row));
    }
    return WriteCsvRows(path, rows, store);
}
