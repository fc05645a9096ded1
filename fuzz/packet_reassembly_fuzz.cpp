// Fuzz target: reassembly of a connection's byte stream into framed packets. The first byte chooses how
// the stream is cut into receive completions (0: one completion; k: lengths cycling 1, 2, ..., k), the
// rest is the stream. The packets that come out must be exactly those a plain reading of the whole
// stream finds, whatever the cuts, and the stream fails exactly at the first header that claims too much.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketPacketManager.h"

using namespace VexNamespace;

namespace {

struct ExpectedPacket {
    std::uint32_t flag;
    std::string_view data;
};

struct Expectation {
    std::vector<ExpectedPacket> packets;
    bool fails = false;  // a header claims a packet of kPacketSizeLimit bytes or more
};

Expectation ReadWholeStream(std::string_view stream) {
    Expectation expected;
    std::size_t at = 0;
    while (stream.size() - at >= kPacketHeaderSize) {
        PacketHeader header = ReadPacketHeader(reinterpret_cast<const unsigned char*>(stream.data() + at));
        if (std::uint64_t{header.uiDataSize} + kPacketHeaderSize >= kPacketSizeLimit) {
            expected.fails = true;
            break;
        }
        if (stream.size() - at - kPacketHeaderSize < header.uiDataSize)
            break;
        expected.packets.push_back(
            {header.uiPacketBufferFlag, stream.substr(at + kPacketHeaderSize, header.uiDataSize)});
        at += kPacketHeaderSize + header.uiDataSize;
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    unsigned cycle = data[0];
    std::string_view stream = fuzz_support::AsText(data + 1, size - 1);
    Expectation expected = ReadWholeStream(stream);

    static VX_DebugManager debugManager;
    VX_SocketPacketManager manager;
    FUZZ_CHECK(manager.Initiation(&debugManager) == S_OK);

    // One receive buffer for the connection, refilled for each completion as the server does.
    VX_SocketBuffer receive;
    FUZZ_CHECK(receive.CreateBuffer(static_cast<std::uint32_t>(cycle == 0 ? stream.size() : cycle)) == S_OK);
    bool failed = false;
    unsigned step = 0;
    for (std::size_t at = 0; at < stream.size() && !failed;) {
        std::size_t length = cycle == 0 ? stream.size() : step % cycle + 1;
        ++step;
        length = std::min(length, stream.size() - at);
        FUZZ_CHECK(receive.SetBufferUseLength(0) == S_OK);
        FUZZ_CHECK(receive.AddData(stream.data() + at, static_cast<std::uint32_t>(length)) == S_OK);
        failed = manager.ProcessReceiveBuffer(&receive) != S_OK;  // the connection is closed on a failure
        at += length;
    }
    FUZZ_CHECK(failed == expected.fails);

    FUZZ_CHECK(manager.GetReceivePacketCount() == expected.packets.size());
    for (const ExpectedPacket& want : expected.packets) {
        VX_SocketPacketBuffer* packet = nullptr;
        FUZZ_CHECK(manager.PopReceivePacket(packet) == S_OK && packet);
        PacketHeader header;
        FUZZ_CHECK(packet->GetPacketBufferHead(header) == S_OK);
        FUZZ_CHECK(header.uiPacketBufferFlag == want.flag);
        FUZZ_CHECK(header.uiDataSize == want.data.size());
        FUZZ_CHECK(packet->GetPacketDataLength() == want.data.size());
        FUZZ_CHECK(want.data.empty() ||
                   std::memcmp(packet->GetPacketData(), want.data.data(), want.data.size()) == 0);
        manager.FreePacket(packet);
    }
    return 0;
}
