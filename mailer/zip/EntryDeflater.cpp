#include "mailer/zip/EntryDeflater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

constexpr int kLevel = 8;
constexpr std::size_t kInputBlock = 64 * 1024;
constexpr std::size_t kOutputBlock = 16 * 1024;
// From this announced size on, the local header gets a ZIP64 field: it must be reserved before the data,
// and the deflated size may pass 4 GiB a little before the file does.
constexpr std::uint64_t kZip64Reserve = 0xFF000000u;

constexpr std::uint32_t kDosReadOnly = 0x01, kDosDirectory = 0x10, kDosArchive = 0x20;
constexpr std::uint32_t kUnixFile = 0100400, kUnixFolder = 0040400, kUnixOwnerWrite = 0200,
                        kUnixBareFile = 0100000;

bool IsStoredExtension(const std::string& name) {
    static const char* const kCompressed[] = {".z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return std::find_if(std::begin(kCompressed), std::end(kCompressed),
                        [&](const char* e) { return extension == e; }) != std::end(kCompressed);
}

void SetTimes(ZipEntryRecord& record, std::int64_t modified, std::int64_t accessed, std::int64_t created) {
    DosDateTime(static_cast<std::time_t>(modified), record.dosDate, record.dosTime);
    record.modified = UnixTime32(modified);
    record.accessed = UnixTime32(accessed);
    record.created = UnixTime32(created);
}

/// Times, attributes and announced size of a disk file; false when it is not one.
bool DescribeDiskFile(int fd, ZipEntryRecord& record, std::uint64_t& size) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 ||
        !S_ISREG(info.stx_mode))
        return false;
    const std::int64_t created =
        (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    SetTimes(record, info.stx_mtime.tv_sec, info.stx_atime.tv_sec, created);
    const bool readOnly = (info.stx_mode & S_IWUSR) == 0;
    record.externalAttributes =
        ((kUnixFile | (readOnly ? 0 : kUnixOwnerWrite)) << 16) | kDosArchive | (readOnly ? kDosReadOnly : 0);
    size = info.stx_size;
    return true;
}

void DescribeOther(ZipEntryRecord& record) {
    const std::int64_t now = std::time(nullptr);
    SetTimes(record, now, now, now);
    record.externalAttributes = kUnixBareFile << 16;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80)
            continue;
        int follow = 0;
        std::uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF)
            follow = 1, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3, code = c & 0x07;
        else
            return false;
        if (end - p < follow)
            return false;
        for (int i = 0; i < follow; ++i, ++p) {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if ((follow == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (follow == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
    }
    return true;
}

EntryDeflater::EntryDeflater() : m_input(kInputBlock) {
    // Raw deflate (no zlib wrapper), window 2^15, memory level 8: zlib's defaults at level 8.
    m_bStreamReady = deflateInit2(&m_stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

EntryDeflater::~EntryDeflater() {
    CloseSource();
    if (m_bStreamReady)
        deflateEnd(&m_stream);
}

void EntryDeflater::CloseSource() {
    if (m_bOwnFd && m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    m_bOwnFd = false;
    m_bFolder = false;
    m_pMemory = nullptr;
    m_nMemoryLeft = 0;
}

ZRESULT EntryDeflater::Open(const ZipSource& source, ZipEntryRecord& record) {
    CloseSource();
    std::uint64_t size = 0;
    switch (source.kind) {
        case ZipSource::Kind::File:
            m_nFd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (m_nFd < 0)
                return ZR_NOFILE;
            m_bOwnFd = true;
            if (!DescribeDiskFile(m_nFd, record, size)) {
                CloseSource();
                return ZR_NOFILE;
            }
            break;
        case ZipSource::Kind::Handle:
            if (source.fd < 0)
                return ZR_ARGS;
            m_nFd = source.fd;
            if (!DescribeDiskFile(m_nFd, record, size)) {
                DescribeOther(record);
                size = 1;  // unknown until read: deflated, like any other data
            }
            break;
        case ZipSource::Kind::Memory:
            if (source.data == nullptr && source.length > 0)
                return ZR_ARGS;
            m_pMemory = static_cast<const unsigned char*>(source.data);
            m_nMemoryLeft = source.length;
            size = source.length;
            DescribeOther(record);
            break;
        case ZipSource::Kind::Folder:
            m_bFolder = true;
            DescribeOther(record);
            record.externalAttributes = ((kUnixFolder | kUnixOwnerWrite) << 16) | kDosDirectory;
            break;
    }
    record.method = (m_bFolder || size == 0 || IsStoredExtension(record.name)) ? 0 : 8;
    record.localZip64 = size >= kZip64Reserve;
    record.flags = static_cast<std::uint16_t>(
        (record.method == 8 ? kFlagMaximumCompression : 0) |
        (IsValidUtf8(record.name) &&
                 std::any_of(record.name.begin(), record.name.end(), [](char c) { return (c & 0x80) != 0; })
             ? kFlagUtf8Name
             : 0));
    return ZR_OK;
}

long EntryDeflater::ReadBlock() {
    if (m_bFolder)
        return 0;
    if (m_pMemory != nullptr || m_nFd < 0) {
        const std::size_t n = std::min(m_nMemoryLeft, m_input.size());
        if (n > 0)
            std::memcpy(m_input.data(), m_pMemory, n);
        m_pMemory += n;
        m_nMemoryLeft -= n;
        return static_cast<long>(n);
    }
    for (;;) {
        const ssize_t n = ::read(m_nFd, m_input.data(), m_input.size());
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

ZRESULT EntryDeflater::Run(ZipEntryRecord& record, const Emit& emit) {
    const bool deflating = record.method == 8;
    if (deflating && (!m_bStreamReady || deflateReset(&m_stream) != Z_OK))
        return ZR_FLATE;
    uLong crc = crc32(0, nullptr, 0);
    std::uint64_t read = 0, written = 0;
    std::string block;

    // Drains the deflate stream into 16 KiB blocks; `finish` ends the stream.
    auto pump = [&](int flush) -> ZRESULT {
        for (;;) {
            if (block.size() == kOutputBlock) {
                written += block.size();
                if (!emit(std::move(block)))
                    return ZR_WRITE;
                block.clear();
            }
            const std::size_t used = block.size();
            block.resize(kOutputBlock);
            m_stream.next_out = reinterpret_cast<Bytef*>(block.data() + used);
            m_stream.avail_out = static_cast<uInt>(kOutputBlock - used);
            const int status = deflate(&m_stream, flush);
            block.resize(kOutputBlock - m_stream.avail_out);
            if (status == Z_STREAM_END)
                return ZR_OK;
            if (status != Z_OK && status != Z_BUF_ERROR)
                return ZR_FLATE;
            if (flush == Z_NO_FLUSH && m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return ZR_OK;
        }
    };

    ZRESULT result = ZR_OK;
    for (;;) {
        const long n = ReadBlock();
        if (n < 0) {
            result = ZR_READ;
            break;
        }
        if (n == 0)
            break;
        crc = crc32(crc, m_input.data(), static_cast<uInt>(n));
        read += static_cast<std::uint64_t>(n);
        if (!deflating) {
            written += static_cast<std::uint64_t>(n);
            if (!emit(std::string(reinterpret_cast<const char*>(m_input.data()),
                                  static_cast<std::size_t>(n)))) {
                result = ZR_WRITE;
                break;
            }
            continue;
        }
        m_stream.next_in = m_input.data();
        m_stream.avail_in = static_cast<uInt>(n);
        if ((result = pump(Z_NO_FLUSH)) != ZR_OK)
            break;
    }
    if (result == ZR_OK && deflating) {
        if (read == 0) {
            record.method = 0;
            record.flags = static_cast<std::uint16_t>(record.flags & ~kFlagMaximumCompression);
        } else if ((result = pump(Z_FINISH)) == ZR_OK) {
            record.internalAttributes = m_stream.data_type == Z_TEXT ? 1 : 0;
            written += block.size();
            if (!block.empty() && !emit(std::move(block)))
                result = ZR_WRITE;
        }
    }
    CloseSource();
    record.crc = static_cast<std::uint32_t>(crc);
    record.uncompressedSize = read;
    record.compressedSize = written;
    if (result == ZR_OK && !record.localZip64 && (read >= kMax32 || written >= kMax32))
        result = ZR_MISSIZE;
    return result;
}
