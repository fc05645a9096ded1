/*
 * Builds the whole CSV text in memory, row by row, and hands it to ReplaceDocument in a single
 * write.
 */
#include "report/CsvTable.h"

#include "profile/Utf8Text.h"

namespace {

void AppendField(std::string& line, const std::string& text) {
    const std::string field = ToValidUtf8(text);
    // Quoting happens only when needed. For example, a"b becomes "a""b", while plain text is
    // appended unchanged.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

ReportResult WriteCsvRows(const std::string& path, const std::vector<std::vector<std::string>>& rows,
                          DocumentStore& store) {
    std::string text;
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += ',';
            AppendField(text, row[i]);
        }
        // Every row ends with CR LF, the last one included; an empty row gives a bare line end.
        text += "\r\n";
    }
    return ReplaceDocument(store, path, text);
}
