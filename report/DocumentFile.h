// Public: where report documents and images go. A document is written to a temporary file beside its
// target and renamed over the target only when every byte was written and the file closed, so a full
// disk or a failed write never leaves a truncated document and never destroys the previous one.
//
// Documents are not synced one by one (a year's export has tens of thousands of day pages, and a sync
// costs milliseconds each); the writer of a set calls Sync once at the end, which puts every document
// and rename of the file system on disk before the export is reported done.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/ReportResult.h"

/// One document being written. Dropping it without a successful Commit removes what was written and
/// leaves the file at the target path as it was.
class DocumentFile {
  public:
    virtual ~DocumentFile() = default;

    /// Appends bytes; false when they could not all be written (the document is then lost).
    virtual bool Write(std::string_view bytes) = 0;

    /// Closes the document and puts it in place of the target; false when that failed.
    virtual bool Commit() = 0;
};

/// Opens documents and makes folders. The disk store is the real one; tests put failing stores in its
/// place.
class DocumentStore {
  public:
    virtual ~DocumentStore() = default;

    /// Creates one folder level; true when the folder exists afterwards.
    virtual bool MakeFolder(const std::string& path);

    /// Starts a document that will replace `path`; null when it cannot be created.
    virtual std::unique_ptr<DocumentFile> Open(const std::string& path);

    /// Puts the documents committed so far on the file system that holds `folder`, their renames
    /// included, on disk. False when that failed.
    virtual bool Sync(const std::string& folder);
};

/// The store of the real file system, shared by everyone (it keeps no state).
DocumentStore& DiskDocuments();

/// Writes a whole document held in memory and syncs it: Ok, OpenFailed or WriteFailed, with the path.
ReportResult ReplaceDocument(DocumentStore& store, const std::string& path, std::string_view bytes);
