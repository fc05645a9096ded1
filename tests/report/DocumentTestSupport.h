// Internal (tests): stores and image sinks that fail on purpose, a recording chart sink, and a small
// report to export.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/ChartImages.h"
#include "report/DocumentFile.h"
#include "report/ReportTypes.h"
#include "tests/report/BillingTree.h"
#include "tests/support/TestFolder.h"

namespace report_test {

/// The disk store, except that opening a path that `refuse` accepts fails and that, once `budget` bytes
/// have been written in all, every write fails after writing what still fit (a disk filling up).
class FailingStore : public DocumentStore {
  public:
    std::function<bool(const std::string&)> refuse = [](const std::string&) { return false; };
    std::size_t budget = static_cast<std::size_t>(-1);
    std::vector<std::string> opened;

    std::unique_ptr<DocumentFile> Open(const std::string& path) override {
        opened.push_back(path);
        if (refuse(path))
            return nullptr;
        return std::make_unique<Limited>(DocumentStore::Open(path), budget);
    }

  private:
    class Limited : public DocumentFile {
      public:
        Limited(std::unique_ptr<DocumentFile> file, std::size_t& budget)
            : m_File(std::move(file)), m_Budget(budget) {}
        bool Write(std::string_view bytes) override {
            std::size_t fits = std::min(bytes.size(), m_Budget);
            m_Budget -= fits;
            return m_File->Write(bytes.substr(0, fits)) && fits == bytes.size();
        }
        bool Commit() override { return m_File->Commit(); }

      private:
        std::unique_ptr<DocumentFile> m_File;
        std::size_t& m_Budget;
    };
};

/// Records what it was asked to draw; writes a small file at each path unless the path is refused.
class RecordingImages : public ChartImages {
  public:
    struct Call {
        ChartKind kind;
        std::vector<ChartItem> items;
        std::string path;
    };
    explicit RecordingImages(std::string extension) : m_Extension(std::move(extension)) {}

    std::string Extension() const override { return m_Extension; }
    ReportResult Save(ChartKind kind, const std::vector<ChartItem>& items, const std::string& path) override {
        calls.push_back({kind, items, path});
        if (refuse && refuse(path))
            return {ReportStatus::ImageFailed, path};
        std::ofstream(path) << "image";
        return {ReportStatus::Ok, path};
    }

    std::vector<Call> calls;
    std::function<bool(const std::string&)> refuse;

  private:
    std::string m_Extension;
};

/// Two players and two contents over 5 and 6 March 2010, 08:30 to 23:59:59: AD1 played on both days
/// (player P2 earlier than P1 on the first), "AD 2" never; texts that need escaping in file names and
/// descriptions.
inline std::vector<ContentTally> SampleTallies() {
    ContentTally ad1;
    ad1.fileName = "spot.mpg";
    ad1.contentId = "AD1";
    ad1.profileDuration = 0;
    ad1.descriptionTitle = "Place";
    ad1.description = "Lobby & hall";
    ad1.players = {{"P1", {{Local(2010, 3, 5, 9, 0, 0), 15}, {Local(2010, 3, 6, 10, 0, 5), 20}}},
                   {"P2", {{Local(2010, 3, 5, 8, 45, 0), -3}}}};
    ad1.playCount = 3;
    ad1.totalDuration = 32;
    ContentTally ad2;
    ad2.fileName = "news <1>.mpg";
    ad2.contentId = "AD 2";
    ad2.descriptionTitle = "Place";
    ad2.players = {{"P1", {}}, {"P2", {}}};
    return {ad1, ad2};
}

inline ReportPeriod SamplePeriod() {
    return {Local(2010, 3, 5, 8, 30, 0), Local(2010, 3, 6, 23, 59, 59)};
}

/// The UTF-16LE bytes of a document (mark included) as UTF-8, for readable comparisons.
inline std::string Utf16ToUtf8(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            char32_t low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

/// Makes `folder` read-only, or back writable. Root writes into folders without write permission, so for
/// root the folder is also made immutable. False when that cannot be done here.
inline bool SetReadOnly(const fs::path& folder, bool readOnly) {
    // An immutable folder refuses a change of permissions too: permissions go first, the flag last.
    if (readOnly)
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    bool ok = true;
    if (::geteuid() == 0) {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (!readOnly || !ok)
        fs::permissions(folder, fs::perms::owner_all);
    return ok;
}

/// Every regular file below `folder`, relative and sorted.
inline std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace report_test
