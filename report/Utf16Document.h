// Public: one HTML page or SpreadsheetML workbook in UTF-16LE with the mark FF FE, written through a
// buffer to a DocumentFile. Markup is given as ASCII literals and written as it stands; texts that come
// from profiles and logs go through Text, Attribute or LinkName so that no such text can change the
// markup around it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "report/DocumentFile.h"
#include "report/ReportResult.h"

class Utf16Document {
  public:
    /// Starts the document that will replace `path` and writes the byte-order mark.
    Utf16Document(DocumentStore& store, std::string path);

    /// False when the document could not be created (Finish then reports OpenFailed).
    bool IsOpen() const { return m_File != nullptr; }

    /// Markup, ASCII only.
    Utf16Document& Put(std::string_view markup);
    /// Element content from UTF-8: "&", "<" and ">" escaped, characters that XML forbids (and bytes
    /// that are not UTF-8) replaced by U+FFFD. Text without them is written unchanged.
    Utf16Document& Text(std::string_view text);
    /// As Text, for attribute values in double quotes: "\"" escaped too.
    Utf16Document& Attribute(std::string_view text);
    /// A file name inside an href or src value: percent-encoded as UTF-8, unreserved characters kept.
    Utf16Document& LinkName(std::string_view name);
    Utf16Document& Number(std::int64_t value);

    /// Writes what is buffered and puts the document in place: Ok, OpenFailed or WriteFailed, with the
    /// path. After a failure the previous file at the path is untouched.
    ReportResult Finish();

  private:
    enum class Escape { None, Text, Attribute };
    void Unit(char16_t unit);
    void Widen(std::string_view ascii);
    void Utf8(std::string_view text, Escape escape);
    void Flush();

    std::string m_Path;
    std::unique_ptr<DocumentFile> m_File;
    std::string m_Buffer;  // UTF-16LE bytes not yet written
    bool m_bFailed = false;
};
