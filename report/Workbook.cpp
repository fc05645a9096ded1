/*
 * Writes one content's plays as an XML spreadsheet through Utf16Document: first the header and
 * styles, then one worksheet per local day that has plays, then the closing tag, with Finish
 * giving the result. Each player has a cursor that only moves forward. A day's pass takes, player
 * after player, the plays from that cursor that fall before the next midnight. A sheet opens with
 * its first row and closes with a total row, so days without plays get no sheet.
 */
#include "report/Workbook.h"

#include <vector>

#include "platform/LocalTime.h"
#include "report/LocalCalendar.h"
#include "report/StatisticsPages.h"
#include "report/Utf16Document.h"

namespace {

using platform::FormatLocalTime;

void TextCell(Utf16Document& book, const char* style, std::string_view text) {
    book.Put("<Cell ss:StyleID=\"").Put(style).Put("\"><Data ss:Type=\"String\">").Text(text);
    book.Put("</Data></Cell>\n");
}

// The index argument goes straight after "<Cell", so it is either empty or an attribute with a
// leading space, such as ss:Index="3".
void NumberCell(Utf16Document& book, const char* index, std::int64_t value) {
    book.Put("<Cell").Put(index).Put(" ss:StyleID=\"data\"><Data ss:Type=\"Number\">").Number(value);
    book.Put("</Data></Cell>\n");
}

void PutHeader(Utf16Document& book) {
    book.Put("<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook");
    book.Put(" xmlns:c=\"urn:schemas-microsoft-com:office:component:spreadsheet\"\n");
    book.Put(" xmlns:html=\"http://www.w3.org/TR/REC-html40\"\n");
    book.Put(" xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n");
    book.Put(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n");
    book.Put(" xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n");
    book.Put(" xmlns:x2=\"http://schemas.microsoft.com/office/excel/2003/xml\"\n");
    book.Put(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n");
    book.Put(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\">\n");
    book.Put("<Styles>\n<Style ss:ID=\"title\">\n<Alignment ss:Horizontal=\"Center\"/>\n");
    book.Put("<Interior ss:Color=\"#ffff00\" ss:Pattern=\"Solid\"/>\n</Style>\n");
    book.Put("<Style ss:ID=\"data\">\n<Alignment ss:Horizontal=\"Center\"/>\n</Style>\n</Styles>\n");
}

void OpenWorksheet(Utf16Document& book, std::int64_t day, const ContentTally& tally) {
    book.Put("<ss:Worksheet ss:Name=\"").Put(FormatLocalTime("%Y.%m.%d", day)).Put("\">\n");
    book.Put("<Table>\n<Column ss:Width=\"64.2\" ss:Span=\"5\"/>\n<Row>\n");
    for (const char* title : {"Hostname", "Time", "Content ID", "Filename", "Duration"})
        TextCell(book, "title", title);
    TextCell(book, "title", tally.descriptionTitle);
    book.Put("</Row>\n");
}

// The total row holds "Total", then the row count in column 3 (Content ID) and the summed
// durations in column 5 (Duration); ss:Index leaves columns 2 and 4 empty.
void CloseWorksheet(Utf16Document& book, std::int64_t count, std::int64_t total) {
    book.Put("<Row>\n");
    TextCell(book, "data", "Total");
    NumberCell(book, " ss:Index=\"3\"", count);
    NumberCell(book, " ss:Index=\"5\"", total);
    book.Put("</Row>\n</Table>\n</ss:Worksheet>\n");
}

}  // namespace

ReportResult WriteWorkbook(DocumentStore& store, const std::string& folder, const ContentTally& tally,
                           const ReportPeriod& period) {
    // The path is built before the check so that an UnsafeName result still names it.
    std::string path = folder + "/" + tally.contentId + ".xls";
    if (!IsSafeContentId(tally.contentId))
        return {ReportStatus::UnsafeName, path};
    Utf16Document book(store, path);
    if (!book.IsOpen())
        return book.Finish();
    PutHeader(book);

    std::vector<std::size_t> cursors(tally.players.size(), 0);
    auto playsRemain = [&] {
        for (std::size_t i = 0; i < cursors.size(); ++i) {
            if (cursors[i] < tally.players[i].plays.size())
                return true;
        }
        return false;
    };
    bool anySheet = false;
    // Days start at the local midnight of the period start, and the loop ends only when every
    // cursor is past its player's last play. Plays before that midnight join the first day's
    // sheet. Example: plays on day 1 and day 3 give sheets for days 1 and 3 and none for day 2.
    for (std::int64_t day = report_calendar::Midnight(period.start); playsRemain(); day = NextMidnight(day)) {
        std::int64_t nextDay = NextMidnight(day);
        std::int64_t count = 0, total = 0;
        for (std::size_t i = 0; i < cursors.size(); ++i) {
            const PlayerPlays& player = tally.players[i];
            // The cursor is taken by reference, so plays consumed here are not seen on later days.
            // A play at or after the next midnight stops this player until the next day's pass.
            for (std::size_t& at = cursors[i]; at < player.plays.size() && player.plays[at].time < nextDay;
                 ++at) {
                const PlayRecord& play = player.plays[at];
                if (count == 0)
                    OpenWorksheet(book, day, tally);
                book.Put("<Row>\n");
                TextCell(book, "data", player.hostName);
                TextCell(book, "data", FormatLocalTime("%H:%M:%S", play.time));
                TextCell(book, "data", tally.contentId);
                TextCell(book, "data", tally.fileName);
                NumberCell(book, "", play.duration);
                TextCell(book, "data", tally.description);
                book.Put("</Row>\n");
                ++count;
                total += play.duration;
            }
        }
        if (count > 0) {
            CloseWorksheet(book, count, total);
            anySheet = true;
        }
    }
    // With no plays at all, one empty worksheet is written so the workbook still holds a
    // worksheet.
    if (!anySheet)
        book.Put("<Worksheet ss:Name=\"sheet1\"/>\n");
    book.Put("</Workbook>\n");
    return book.Finish();
}
