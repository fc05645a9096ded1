/*
 * Turns one archive source (a path, a given descriptor, a memory block or a folder) into a filled
 * ZipEntryRecord and a stream of data blocks. Open reads times and attributes from the source and
 * picks method and flags. Run then starts the SourceReader and either passes its blocks on
 * unchanged or feeds them through the deflate stream, which is made once and reset for each entry.
 * Output goes through Emit in 16 KiB blocks, and the CRC, sizes and text bit are filled at the
 * end, so Open must come before each Run.
 */
#include "mailer/zip/EntryDeflater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace {

constexpr int kLevel = 8;
constexpr std::size_t kOutputBlock = 16 * 1024;
// From this size on, a file (or memory block) is read and checksummed on a thread of its own.
constexpr std::uint64_t kReadAheadFrom = 1u << 20;
// From this announced size on, the local header gets a ZIP64 field: it must be reserved before the data,
// and the deflated size may pass 4 GiB a little before the file does.
constexpr std::uint64_t kZip64Reserve = 0xFF000000u;

// DOS attribute bits go in the low byte of the external attributes and Unix mode bits (octal: file
// type plus owner read) in the high 16 bits; kUnixBareFile is the regular-file type with no
// permission bits.
constexpr std::uint32_t kDosReadOnly = 0x01, kDosDirectory = 0x10, kDosArchive = 0x20;
constexpr std::uint32_t kUnixFile = 0100400, kUnixFolder = 0040400, kUnixOwnerWrite = 0200,
                        kUnixBareFile = 0100000;

// Matches the name's last extension, ignoring case, against formats that are already compressed;
// such entries are stored instead of deflated. A dot before the last slash does not count:
// "a.d/readme" has no extension, "x/Data.ZIP" gives ".zip", "log.tar.gz" gives ".gz". Only ASCII
// A-Z is lowered.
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
    // Runs statx on the descriptor itself (empty path with AT_EMPTY_PATH), so the opened file is
    // described and not a path; a directory, pipe or socket returns false.
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0 ||
        !S_ISREG(info.stx_mode))
        return false;
    const std::int64_t created =
        (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    SetTimes(record, info.stx_mtime.tv_sec, info.stx_atime.tv_sec, created);
    // Read-only depends on the owner write bit alone: a writable file gives ((0100400 | 0200) <<
    // 16) | 0x20, a read-only one (0100400 << 16) | 0x21.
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

// Each lead byte fixes the count of continuation bytes (C2-DF one, E0-EF two, F0-F4 three). Leads
// C0, C1 and F5-FF are refused, and so are truncated sequences and continuations not of the form
// 10xxxxxx.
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
        // Rejects overlong three- and four-byte forms, UTF-16 surrogates and values past U+10FFFF.
        // For example, C3 A9 decodes to 0xE9 and passes, while ED A0 80 decodes to 0xD800 and
        // fails. Two-byte forms need no check, since a C2 lead already gives at least 0x80.
        if ((follow == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (follow == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
    }
    return true;
}

EntryDeflater::EntryDeflater() {
    // Raw deflate (no zlib wrapper), window 2^15, memory level 8: zlib's defaults at level 8.
    m_bStreamReady = deflateInit2(&m_stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

EntryDeflater::~EntryDeflater() {
    CloseSource();
    if (m_bStreamReady)
        deflateEnd(&m_stream);
}

// Stops the reader thread before closing the descriptor it reads. A descriptor given as a Handle
// stays open, because m_bOwnFd is false for it.
void EntryDeflater::CloseSource() {
    m_reader.Stop();
    if (m_bOwnFd && m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    m_bOwnFd = false;
    m_bReadAhead = false;
    m_pMemory = nullptr;
    m_nMemoryLength = 0;
}

ZRESULT EntryDeflater::Open(const ZipSource& source, ZipEntryRecord& record) {
    CloseSource();
    std::uint64_t size = 0;
    bool folder = false;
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
            m_bReadAhead = size >= kReadAheadFrom;
            break;
        case ZipSource::Kind::Handle:
            if (source.fd < 0)
                return ZR_ARGS;
            m_nFd = source.fd;
            if (DescribeDiskFile(m_nFd, record, size)) {
                m_bReadAhead = size >= kReadAheadFrom;
            } else {
                // Read where it is: a pipe may never end, and a thread blocked in it could not be stopped.
                DescribeOther(record);
                // A size of 1 also keeps the local header without a ZIP64 field, whatever the pipe
                // later delivers.
                size = 1;  // unknown until read: deflated, like any other data
            }
            break;
        case ZipSource::Kind::Memory:
            if (source.data == nullptr && source.length > 0)
                return ZR_ARGS;
            m_pMemory = static_cast<const unsigned char*>(source.data);
            m_nMemoryLength = source.length;
            size = source.length;
            m_bReadAhead = size >= kReadAheadFrom;
            DescribeOther(record);
            break;
        case ZipSource::Kind::Folder:
            folder = true;
            DescribeOther(record);
            record.externalAttributes = ((kUnixFolder | kUnixOwnerWrite) << 16) | kDosDirectory;
            break;
    }
    // Method 0 is stored and 8 is deflated; folders, empty sources and names with a compressed
    // extension are stored.
    record.method = (folder || size == 0 || IsStoredExtension(record.name)) ? 0 : 8;
    record.localZip64 = size >= kZip64Reserve;
    // The maximum-compression flag goes only with deflate. The UTF-8 flag is set only for a name
    // that has a non-ASCII byte and is valid UTF-8: "a.txt" gets none, and neither does a
    // non-ASCII name that is not valid UTF-8.
    record.flags = static_cast<std::uint16_t>(
        (record.method == 8 ? kFlagMaximumCompression : 0) |
        (IsValidUtf8(record.name) &&
                 std::any_of(record.name.begin(), record.name.end(), [](char c) { return (c & 0x80) != 0; })
             ? kFlagUtf8Name
             : 0));
    return ZR_OK;
}

ZRESULT EntryDeflater::Run(ZipEntryRecord& record, const Emit& emit) {
    const bool deflating = record.method == 8;
    if (deflating && (!m_bStreamReady || deflateReset(&m_stream) != Z_OK))
        return ZR_FLATE;
    // A folder has neither a descriptor nor memory, so the reader starts on a null, empty block
    // and ends at once with 0 bytes read.
    if (m_nFd >= 0)
        m_reader.Start(m_nFd, m_bReadAhead);
    else
        m_reader.Start(m_pMemory, m_nMemoryLength, m_bReadAhead);
    std::uint64_t written = 0;
    std::string block;

    // Drains the deflate stream into 16 KiB blocks; `finish` ends the stream.
    auto pump = [&](int flush) -> ZRESULT {
        for (;;) {
            // A full block is counted into `written` only when it is emitted. It is then cleared,
            // because a moved-from string need not be empty.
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
            // Without a flush, the pump returns once deflate has taken all the input and still
            // left output room, meaning it needs more input. Under Z_FINISH it loops until
            // Z_STREAM_END.
            if (flush == Z_NO_FLUSH && m_stream.avail_in == 0 && m_stream.avail_out != 0)
                return ZR_OK;
        }
    };

    ZRESULT result = ZR_OK;
    SourceReader::Block input;
    while (result == ZR_OK && m_reader.Next(input)) {
        if (!deflating) {
            written += input.size;
            if (!emit(std::string(reinterpret_cast<const char*>(input.data), input.size)))
                result = ZR_WRITE;
            continue;
        }
        m_stream.next_in = const_cast<Bytef*>(input.data);
        m_stream.avail_in = static_cast<uInt>(input.size);
        result = pump(Z_NO_FLUSH);
    }
    // Joins the read-ahead thread before the reader's results are read, including when emit ended
    // the loop early.
    m_reader.Stop();
    if (result == ZR_OK && m_reader.Failed())
        result = ZR_READ;
    const std::uint64_t read = m_reader.Size();
    if (result == ZR_OK && deflating) {
        // Deflate never ran, so nothing was emitted and the entry can still switch to stored.
        if (read == 0) {
            record.method = 0;
            record.flags = static_cast<std::uint16_t>(record.flags & ~kFlagMaximumCompression);
        } else if ((result = pump(Z_FINISH)) == ZR_OK) {
            record.internalAttributes = m_stream.data_type == Z_TEXT ? 1 : 0;
            written += block.size();
            // The last block is seldom full: it gives the rest back before it waits for its turn.
            block.shrink_to_fit();
            if (!block.empty() && !emit(std::move(block)))
                result = ZR_WRITE;
        }
    }
    CloseSource();
    record.crc = m_reader.Crc();
    record.uncompressedSize = read;
    record.compressedSize = written;
    // Without a reserved ZIP64 field the local sizes must fit in 32 bits, so a pipe announced as
    // size 1 that delivers 5 GiB ends here with ZR_MISSIZE.
    if (result == ZR_OK && !record.localZip64 && (read >= kMax32 || written >= kMax32))
        result = ZR_MISSIZE;
    return result;
}
