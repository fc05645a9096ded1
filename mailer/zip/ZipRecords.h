// Internal: the byte images of the records of a ZIP archive (little-endian, as the format lays them out).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

/// What the headers of one entry carry; filled as the entry is opened, compressed and placed.
struct ZipEntryRecord {
    std::string name;  // '/' as separator, UTF-8 (flag 0x0800) when not plain ASCII
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0;
    std::uint16_t dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localOffset = 0;  // from the start of the archive
    std::uint16_t internalAttributes = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t modified = 0, accessed = 0, created = 0;  // seconds since 1970 of the "UT" field
    bool localZip64 = false;  // the local header holds the sizes in a ZIP64 field (reserved before the data)
};

inline constexpr std::uint16_t kFlagMaximumCompression = 0x0002;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagUtf8Name = 0x0800;
inline constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
inline constexpr std::uint64_t kMaxEntries16 = 0xFFFFu;

/// The local file header with the fields as they stand (zeros while the sizes are not known).
std::string LocalHeader(const ZipEntryRecord& entry);

/// The data descriptor that follows the data when the output cannot be re-positioned.
std::string DataDescriptor(const ZipEntryRecord& entry);

/// The central directory record; ZIP64 fields are added only for the values that need them.
std::string CentralRecord(const ZipEntryRecord& entry);

/// The end of the central directory, preceded by the ZIP64 end record and locator when the entry count,
/// the directory size or its offset does not fit the classic fields.
std::string EndRecords(std::uint64_t entryCount, std::uint64_t directorySize, std::uint64_t directoryOffset);

/// `seconds` as a DOS date and time in local time, clamped to the years 1980..2107.
void DosDateTime(std::time_t seconds, std::uint16_t& date, std::uint16_t& time);

/// `seconds` clamped to what the 32-bit "UT" field holds (1970 to January 2038).
std::uint32_t UnixTime32(std::int64_t seconds);
