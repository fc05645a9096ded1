/*
 * Replaces documents whole. Open creates a temporary file beside the target, Write appends to it,
 * and Commit sets its mode, closes it and renames it over the target. A DiskDocument destroyed
 * before a successful rename removes its temporary file. ReplaceDocument runs these steps in order
 * and then syncs the file system of the parent folder.
 */
#include "report/DocumentFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Files.h"

namespace {

// A temporary file beside the target, renamed over it once written and closed.
class DiskDocument : public DocumentFile {
  public:
    DiskDocument(std::string path, std::string temporary, int fd)
        : m_Path(std::move(path)), m_Temporary(std::move(temporary)), m_nFd(fd) {}

    // A temporary that was never renamed, including after a failed rename, is deleted here, so an
    // unfinished write leaves the target untouched.
    ~DiskDocument() override {
        if (m_nFd >= 0)
            ::close(m_nFd);
        if (!m_Temporary.empty())
            ::unlink(m_Temporary.c_str());
    }

    bool Write(std::string_view bytes) override {
        if (m_nFd < 0)
            return false;
        int error = 0;
        platform::WriteAll(m_nFd, bytes.data(), bytes.size(), error);
        return error == 0;
    }

    bool Commit() override {
        if (m_nFd < 0)
            return false;
        struct stat old;
        // An existing target keeps its permission bits; a new one gets 0644 instead of the
        // temporary file's creation mode.
        mode_t mode = ::stat(m_Path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        bool ok = ::fchmod(m_nFd, mode) == 0;
        // A failed close may mean lost data (network file systems report late); EINTR does not.
        if (::close(m_nFd) != 0 && errno != EINTR)
            ok = false;
        // The descriptor is dropped even when close fails, so the destructor never closes it twice
        // and later Write or Commit calls return false.
        m_nFd = -1;
        if (!ok || std::rename(m_Temporary.c_str(), m_Path.c_str()) != 0)
            return false;
        m_Temporary.clear();
        return true;
    }

  private:
    std::string m_Path;
    std::string m_Temporary;  // empty once renamed into place
    int m_nFd;
};

}  // namespace

bool DocumentStore::MakeFolder(const std::string& path) {
    return platform::CreateFolder(path);
}

std::unique_ptr<DocumentFile> DocumentStore::Open(const std::string& path) {
    // mkostemp replaces the six X characters; keeping the temporary in the target's folder keeps
    // the rename on one file system.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<DiskDocument>(path, std::move(temporary), fd);
}

bool DocumentStore::Sync(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // syncfs flushes the whole file system holding the folder, which includes the rename's
    // directory entry.
    bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

DocumentStore& DiskDocuments() {
    static DocumentStore store;
    return store;
}

ReportResult ReplaceDocument(DocumentStore& store, const std::string& path, std::string_view bytes) {
    std::unique_ptr<DocumentFile> file = store.Open(path);
    if (!file)
        return {ReportStatus::OpenFailed, path};
    if (!file->Write(bytes) || !file->Commit())
        return {ReportStatus::WriteFailed, path};
    std::size_t slash = path.rfind('/');
    // The parent folder is derived from the last slash. For example, "a.csv" gives ".", "/a.csv"
    // gives "/" and "out/a.csv" gives "out".
    if (!store.Sync(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash)))
        return {ReportStatus::WriteFailed, path};
    return {ReportStatus::Ok, path};
}
