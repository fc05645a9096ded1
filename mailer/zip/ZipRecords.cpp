/*
 * Serialises ZIP records as little-endian byte strings from a ZipEntryRecord: the local header,
 * the data descriptor, the central directory record and the end records. It also converts times to
 * DOS and 32-bit Unix form. The local header uses ZIP64 only when localZip64 was decided before
 * the data; the central and end records test the real values against kMax32 and kMaxEntries16.
 * Each 32-bit field replaced this way holds kMax32, and the real value goes in the ZIP64 extra
 * field.
 */
#include "mailer/zip/ZipRecords.h"

namespace {

constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kVersionNeededZip64 = 45;
constexpr std::uint16_t kVersionMadeBy = 0x0B17;
constexpr std::uint16_t kVersionMadeByZip64 = 0x0B2D;
constexpr std::uint16_t kTagZip64 = 0x0001;
constexpr std::uint16_t kTagUnixTime = 0x5455;  // "UT"

// Low byte first; Put32 and Put64 build on this, so every multi-byte field is little-endian.
void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(value >> 16));
}

void Put64(std::string& out, std::uint64_t value) {
    Put32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
    Put32(out, static_cast<std::uint32_t>(value >> 32));
}

std::uint32_t Clamp32(std::uint64_t value) {
    return value >= kMax32 ? static_cast<std::uint32_t>(kMax32) : static_cast<std::uint32_t>(value);
}

}  // namespace

std::string LocalHeader(const ZipEntryRecord& entry) {
    std::string extra;
    if (entry.localZip64) {
        Put16(extra, kTagZip64);
        // Field length 16: the uncompressed size, then the compressed size, 8 bytes each.
        Put16(extra, 16);
        Put64(extra, entry.uncompressedSize);
        Put64(extra, entry.compressedSize);
    }
    Put16(extra, kTagUnixTime);
    // Length 13 is the flag byte plus three 4-byte times; flag 7 marks modification, access and
    // creation times as present.
    Put16(extra, 13);
    extra += static_cast<char>(7);
    Put32(extra, entry.modified);
    Put32(extra, entry.accessed);
    Put32(extra, entry.created);

    std::string out;
    Put32(out, 0x04034b50);
    Put16(out, entry.localZip64 ? kVersionNeededZip64 : kVersionNeeded);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, entry.dosTime);
    Put16(out, entry.dosDate);
    Put32(out, entry.crc);
    Put32(out, entry.localZip64 ? static_cast<std::uint32_t>(kMax32)
                                : static_cast<std::uint32_t>(entry.compressedSize));
    Put32(out, entry.localZip64 ? static_cast<std::uint32_t>(kMax32)
                                : static_cast<std::uint32_t>(entry.uncompressedSize));
    Put16(out, static_cast<std::uint16_t>(entry.name.size()));
    Put16(out, static_cast<std::uint16_t>(extra.size()));
    out += entry.name;
    out += extra;
    return out;
}

std::string DataDescriptor(const ZipEntryRecord& entry) {
    std::string out;
    Put32(out, 0x08074b50);
    Put32(out, entry.crc);
    if (entry.localZip64) {
        Put64(out, entry.compressedSize);
        Put64(out, entry.uncompressedSize);
    } else {
        Put32(out, static_cast<std::uint32_t>(entry.compressedSize));
        Put32(out, static_cast<std::uint32_t>(entry.uncompressedSize));
    }
    return out;
}

std::string CentralRecord(const ZipEntryRecord& entry) {
    // A local ZIP64 field makes the central sizes ZIP64 too, so that both headers tell the same story.
    const bool sizes64 =
        entry.localZip64 || entry.uncompressedSize >= kMax32 || entry.compressedSize >= kMax32;
    const bool offset64 = entry.localOffset >= kMax32;
    std::string extra;
    if (sizes64 || offset64) {
        Put16(extra, kTagZip64);
        // The length counts only the fields present, in this order: sizes, then offset. For
        // example, an entry at offset 5 GiB with small sizes and no local ZIP64 gets length 8, its
        // real 32-bit sizes, and kMax32 as its offset field.
        Put16(extra, static_cast<std::uint16_t>((sizes64 ? 16 : 0) + (offset64 ? 8 : 0)));
        if (sizes64) {
            Put64(extra, entry.uncompressedSize);
            Put64(extra, entry.compressedSize);
        }
        if (offset64)
            Put64(extra, entry.localOffset);
    }
    Put16(extra, kTagUnixTime);
    // The central copy keeps the same flag byte but carries only the modification time, so its
    // length is 5.
    Put16(extra, 5);
    extra += static_cast<char>(7);
    Put32(extra, entry.modified);

    const bool zip64 = sizes64 || offset64;
    std::string out;
    Put32(out, 0x02014b50);
    Put16(out, zip64 ? kVersionMadeByZip64 : kVersionMadeBy);
    Put16(out, zip64 ? kVersionNeededZip64 : kVersionNeeded);
    Put16(out, entry.flags);
    Put16(out, entry.method);
    Put16(out, entry.dosTime);
    Put16(out, entry.dosDate);
    Put32(out, entry.crc);
    Put32(out,
          sizes64 ? static_cast<std::uint32_t>(kMax32) : static_cast<std::uint32_t>(entry.compressedSize));
    Put32(out,
          sizes64 ? static_cast<std::uint32_t>(kMax32) : static_cast<std::uint32_t>(entry.uncompressedSize));
    Put16(out, static_cast<std::uint16_t>(entry.name.size()));
    Put16(out, static_cast<std::uint16_t>(extra.size()));
    Put16(out, 0);  // comment
    Put16(out, 0);  // disk
    Put16(out, entry.internalAttributes);
    Put32(out, entry.externalAttributes);
    Put32(out, Clamp32(entry.localOffset));
    out += entry.name;
    out += extra;
    return out;
}

std::string EndRecords(std::uint64_t entryCount, std::uint64_t directorySize, std::uint64_t directoryOffset) {
    std::string out;
    // ZIP64 end records are added when the entry count, the directory size or the directory offset
    // overflows its classic field.
    const bool zip64 = entryCount >= kMaxEntries16 || directorySize >= kMax32 || directoryOffset >= kMax32;
    if (zip64) {
        const std::uint64_t recordOffset = directoryOffset + directorySize;
        Put32(out, 0x06064b50);
        // 44 bytes is the record's fixed length minus its 4-byte signature and this 8-byte size
        // field.
        Put64(out, 44);  // size of the rest of this record
        Put16(out, kVersionMadeByZip64);
        Put16(out, kVersionNeededZip64);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, entryCount);
        Put64(out, entryCount);
        Put64(out, directorySize);
        Put64(out, directoryOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0);
        // The ZIP64 end record follows the directory directly, so its offset is the directory
        // offset plus its size; the total disk count is 1.
        Put64(out, recordOffset);
        Put32(out, 1);
    }
    // Overflowing classic fields carry their maximum, which points readers to the ZIP64 records.
    const auto count16 = static_cast<std::uint16_t>(entryCount >= kMaxEntries16 ? kMaxEntries16 : entryCount);
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count16);
    Put16(out, count16);
    Put32(out, Clamp32(directorySize));
    Put32(out, Clamp32(directoryOffset));
    Put16(out, 0);
    return out;
}

// Converts to local time, then packs it. For example, 2024-03-15 14:30:45 gives date (44 << 9) |
// (3 << 5) | 15 = 22639 and time (14 << 11) | (30 << 5) | 22 = 29654; seconds are stored halved.
void DosDateTime(std::time_t seconds, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
    localtime_r(&seconds, &tm);
    // The DOS date covers only 1980 to 2107: earlier times become 1980-01-01 00:00:00, and later
    // ones become 2107-12-31 23:59:58.
    if (tm.tm_year < 80) {
        tm = std::tm{};
        tm.tm_year = 80;
        tm.tm_mday = 1;
    } else if (tm.tm_year > 207) {
        tm.tm_year = 207;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 58;
    }
    date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// Clamps to 0 through 0x7FFFFFFF, the range of a signed 32-bit time.
std::uint32_t UnixTime32(std::int64_t seconds) {
    if (seconds < 0)
        return 0;
    if (seconds > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    return static_cast<std::uint32_t>(seconds);
}
