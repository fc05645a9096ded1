/*
 * Serializes the 8-byte packet header as two little-endian 32-bit words, byte by byte, so the
 * layout does not depend on the host's byte order. It also maps system packet flags to descriptive
 * text.
 */
#include "service/net/SocketPacketFrame.h"

namespace VexNamespace {

namespace {

// Least significant byte first, so 0x00000110 is written as the bytes 10 01 00 00.
void WriteUint32(std::uint32_t value, unsigned char* out) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

// Each byte is widened to uint32 before shifting, so in[3] << 24 cannot overflow a promoted int.
std::uint32_t ReadUint32(const unsigned char* in) {
    return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
           std::uint32_t{in[3]} << 24;
}

}  // namespace

void WritePacketHeader(const PacketHeader& header, unsigned char* out) {
    WriteUint32(header.uiPacketBufferFlag, out);
    // The data size follows the flag at offset 4, matching the layout in the header.
    WriteUint32(header.uiDataSize, out + 4);
}

PacketHeader ReadPacketHeader(const unsigned char* in) {
    return PacketHeader{ReadUint32(in), ReadUint32(in + 4)};
}

// User flags and any unlisted system flag reach the default text.
const char* SystemPacketEventText(std::uint32_t uiPacketBufferFlag) {
    switch (uiPacketBufferFlag) {
        case FN_MSGID_SystemPeerClosed:
            return "The peer closed the connection.";
        case FN_MSGID_SystemConnectionAborted:
            return "Software caused connection abort.";
        case FN_MSGID_SystemConnectionReset:
            return "An existing connection reset by peer.";
        case FN_MSGID_SystemIoError:
            return "I/O error on the connection.";
        case FN_MSGID_SystemProcessReceiveFail:
            return "Received data cannot be turned into packets.";
        case FN_MSGID_SystemPostReceiveFail:
            return "The receive buffer cannot be posted again.";
        case FN_MSGID_SystemOperationUndefined:
            return "Completion with an undefined operation flag.";
        default:
            return "unknown system event";
    }
}

}  // namespace VexNamespace
