// Public: the framed packet of the TCP protocol: header layout, limits and packet flags.
#pragma once

#include <cstdint>

namespace VexNamespace {

// On the wire and in memory a packet is an 8-byte header, then the data:
//   offset 0: PacketBufferFlag, unsigned 32-bit little-endian
//   offset 4: data size in bytes, unsigned 32-bit little-endian
inline constexpr std::uint32_t kPacketHeaderSize = 8;

/// Every packet, received or made here, is smaller than this (header included), so the largest data
/// size is kPacketSizeLimit - kPacketHeaderSize - 1.
inline constexpr std::uint32_t kPacketSizeLimit = 0x80000;

// Flags up to 0x7FFFFFFF are user packets; the service itself only ever sends FN_MSGID_UserData.
inline constexpr std::uint32_t FN_MSGID_UserData = 0x00000000;
inline constexpr std::uint32_t FN_MSGID_UserMax = 0x7FFFFFFF;

// System packets: made locally by a connection's completion handling to tell the consumer how the
// connection ended, queued behind its data packets. They never travel on the wire.
inline constexpr std::uint32_t FN_MSGID_SystemPeerClosed = 0x80020001;  // receive completed with 0 bytes
inline constexpr std::uint32_t FN_MSGID_SystemConnectionAborted = 0x80020002;   // Winsock error 10053
inline constexpr std::uint32_t FN_MSGID_SystemConnectionReset = 0x80020003;     // Winsock error 10054
inline constexpr std::uint32_t FN_MSGID_SystemIoError = 0x80020004;             // any other I/O error
inline constexpr std::uint32_t FN_MSGID_SystemProcessReceiveFail = 0x80020005;  // stream cannot be framed
inline constexpr std::uint32_t FN_MSGID_SystemPostReceiveFail = 0x80020006;     // receive not re-posted
inline constexpr std::uint32_t FN_MSGID_SystemOperationUndefined = 0x80020007;  // unknown operation flag

struct PacketHeader {
    std::uint32_t uiPacketBufferFlag = 0;
    std::uint32_t uiDataSize = 0;
};

/// Writes the header in wire order into `out` (kPacketHeaderSize bytes).
void WritePacketHeader(const PacketHeader& header, unsigned char* out);

/// Reads a header in wire order from `in` (kPacketHeaderSize bytes).
PacketHeader ReadPacketHeader(const unsigned char* in);

/// Short English description of a system packet's event (the data the completion handling puts in the
/// packet, and the text traces show); "unknown system event" for any other flag.
const char* SystemPacketEventText(std::uint32_t uiPacketBufferFlag);

}  // namespace VexNamespace
