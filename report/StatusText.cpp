/*
 * Builds the whole status text in memory and hands it to ReplaceDocument in one call. Every cell
 * passes through ToValidUtf8 before it is measured. The first four columns take the widest UTF-16
 * length found among the header and all rows, and each line is then padded to those widths.
 */
#include "report/StatusText.h"

#include <algorithm>
#include <array>

#include "profile/Utf8Text.h"

namespace {

constexpr const char* kLineEnd = "\r\n";

// UTF-16 units of a valid UTF-8 text: one per character, two for characters beyond U+FFFF.
std::size_t Utf16Length(const std::string& text) {
    std::size_t units = 0;
    // Lead bytes are counted and continuation bytes (10xxxxxx) are skipped: "é" (C3 A9) gives 1,
    // and a four-byte character with lead F0 or above gives 2 for its surrogate pair.
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

using Line = std::array<std::string, 5>;

Line Cells(const StatusTextRow& row) {
    return {ToValidUtf8(row.hostName), ToValidUtf8(row.logTime), ToValidUtf8(row.description1),
            ToValidUtf8(row.description2), ToValidUtf8(row.description3)};
}

// The first four cells padded on the right to their column's width and followed by two tabs, then the
// fifth as it is.
void AppendLine(std::string& out, const Line& cells, const std::array<std::size_t, 4>& widths) {
    for (std::size_t i = 0; i < widths.size(); ++i) {
        out += cells[i];
        // Spaces make up the gap to the width, e.g. width 8 and a 3-unit cell give 5; min keeps a
        // cell wider than its width from wrapping the unsigned subtraction.
        out.append(widths[i] - std::min(widths[i], Utf16Length(cells[i])), ' ');
        out += "\t\t";
    }
    out += cells[4];
    out += kLineEnd;
}

}  // namespace

ReportResult ExportStatusText(const std::string& path, const std::vector<std::string>& summaryLines,
                              const std::vector<StatusTextRow>& rows, const ProfileSummary& titles,
                              DocumentStore& store) {
    Line header = {"Hostname", "Log Time", ToValidUtf8(titles.description1), ToValidUtf8(titles.description2),
                   ToValidUtf8(titles.description3)};
    std::vector<Line> lines;
    lines.reserve(rows.size());
    std::array<std::size_t, 4> widths{};
    // Widths start from the header titles, so a column is never narrower than its title.
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] = Utf16Length(header[i]);
    for (const StatusTextRow& row : rows) {
        lines.push_back(Cells(row));
        for (std::size_t i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Utf16Length(lines.back()[i]));
    }

    std::string text = std::string("Connection Summary:") + kLineEnd;
    for (const std::string& line : summaryLines)
        text += ToValidUtf8(line) + kLineEnd;
    text += std::string(kLineEnd) + kLineEnd;
    AppendLine(text, header, widths);
    for (const Line& line : lines)
        AppendLine(text, line, widths);

    return ReplaceDocument(store, path, text);
}
