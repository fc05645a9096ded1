/*
 * Checks packet reassembly in VX_SocketPacketManager. Byte streams are built by framing packets
 * with WritePacketHeader, fed to ProcessReceiveBuffer through a VX_SocketBuffer in many different
 * cuts and chunks, and drained with PopReceivePacket and FreePacket so flag and data can be
 * compared against what was framed. Further tests cover the size limit on announced data and
 * locally created user and system packets queued behind reassembled ones. They also cover
 * clearing, concurrent producers with one consumer, and the trace written for refused user flags.
 * Global operator new is replaced so that one test can count the allocations made during a single
 * call.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/SocketResultCodes.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketPacketManager.h"

// Counts heap allocations while armed, to prove that a rejected header allocates nothing. The replaced
// operators pair malloc with free throughout; GCC cannot see that through inlining and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Armed only around the single ProcessReceiveBuffer call in the header test; otherwise every
// allocation goes through uncounted.
std::atomic<bool> g_bCountAllocations{false};
std::atomic<int> g_nAllocations{0};

// Every replaced operator new comes through here. Counting happens only while the flag is set, and
// a zero size is turned into one byte so that a zero-byte new still gets a distinct non-null
// pointer from malloc.
void* CountedAllocation(std::size_t size) {
    if (g_bCountAllocations.load(std::memory_order_relaxed))
        g_nAllocations.fetch_add(1);
    return std::malloc(size ? size : 1);
}
}  // namespace

// These replacements apply to the whole test binary, so each allocation, gtest's included, goes
// through malloc. The throwing forms turn a null from malloc into std::bad_alloc, while the
// nothrow forms return it as is.
void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
// Every delete form frees with free, matching the malloc in CountedAllocation; the sized and
// nothrow variants ignore their extra argument.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

using namespace VexNamespace;
namespace fs = std::filesystem;

namespace {

// One packet as the tests see it: the header flag and the data bytes, without the header.
struct Packet {
    std::uint32_t flag;
    std::string data;
};

// Builds the wire form: the 8-byte header holding flag and data size, followed by the data, so a
// 276-byte packet becomes 284 bytes.
std::string Frame(const Packet& packet) {
    unsigned char header[kPacketHeaderSize];
    WritePacketHeader(PacketHeader{packet.flag, static_cast<std::uint32_t>(packet.data.size())}, header);
    return std::string(reinterpret_cast<const char*>(header), kPacketHeaderSize) + packet.data;
}

// Bytes depend on both position and seed. Since 31 is odd, i * 31 alone would repeat every 256
// bytes; the i / 251 term shifts that cycle, so a chunk placed at the wrong offset still shows up
// as differing data.
std::string Pattern(std::size_t size, int seed) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return data;
}

// Copies bytes[offset, offset + length) into a fresh buffer sized exactly to the chunk and hands
// it to ProcessReceiveBuffer, so each call models one completed receive. If the buffer cannot be
// created it returns 0xFFFFFFFF, which the callers' S_OK checks reject.
HRESULT Feed(VX_SocketPacketManager& manager, const std::string& bytes, std::size_t offset,
             std::size_t length) {
    VX_SocketBuffer buffer;
    if (buffer.CreateBuffer(static_cast<std::uint32_t>(length)) != S_OK)
        return 0xFFFFFFFF;
    buffer.AddData(bytes.data() + offset, static_cast<std::uint32_t>(length));
    return manager.ProcessReceiveBuffer(&buffer);
}

// Takes every queued packet, checking that it is whole: header size equals the data held.
std::vector<Packet> Drain(VX_SocketPacketManager& manager) {
    std::vector<Packet> packets;
    for (;;) {
        VX_SocketPacketBuffer* pPacket = nullptr;
        // An empty queue is reported as S_OK with a null packet, which ends the loop.
        EXPECT_EQ(manager.PopReceivePacket(pPacket), S_OK);
        if (!pPacket)
            return packets;
        PacketHeader header;
        EXPECT_EQ(pPacket->GetPacketBufferHead(header), S_OK);
        EXPECT_EQ(header.uiDataSize, pPacket->GetPacketDataLength());
        // The data is copied out before FreePacket gives the packet back, so the returned vector
        // holds no pointers into freed packets.
        packets.push_back({header.uiPacketBufferFlag,
                           std::string(pPacket->GetPacketData(), pPacket->GetPacketDataLength())});
        manager.FreePacket(pPacket);
    }
}

void ExpectSamePackets(const std::vector<Packet>& got, const std::vector<Packet>& expected) {
    // ASSERT stops on a count mismatch, so the loop never indexes past the shorter vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].flag, expected[i].flag) << "packet " << i;
        // Comparing with == under EXPECT_TRUE reports only the packet index on failure, not
        // contents that may be 16384 bytes long.
        EXPECT_TRUE(got[i].data == expected[i].data) << "packet " << i << " data differs";
    }
}

// A stream of user packets of the sizes that matter: empty, one byte, a player message, the largest
// the service sends, and an empty one last, which must not wait for bytes that never come.
std::vector<Packet> StreamPackets() {
    // Framed, these make 5 * 8 header bytes plus 0 + 1 + 276 + 16384 + 0 data bytes, 16701 bytes
    // in all. The flag 7 packet shows that a plain user flag passes through unchanged.
    return {{FN_MSGID_UserData, ""},
            {7, Pattern(1, 1)},
            {FN_MSGID_UserData, Pattern(276, 2)},
            {FN_MSGID_UserMax, Pattern(16384, 3)},
            {FN_MSGID_UserData, ""}};
}

std::string StreamBytes(const std::vector<Packet>& packets) {
    std::string bytes;
    for (const Packet& packet : packets)
        bytes += Frame(packet);
    return bytes;
}

}  // namespace

// With flag 0x80020003 and size 276 (0x114), each field is written least significant byte first:
// 03 00 02 80, then 14 01 00 00. ReadPacketHeader must turn those bytes back into the same two
// values.
TEST(SocketPacketFrame, HeaderIsLittleEndianOnTheWire) {
    unsigned char header[kPacketHeaderSize];
    WritePacketHeader(PacketHeader{0x80020003, 276}, header);
    const unsigned char expected[kPacketHeaderSize] = {0x03, 0x00, 0x02, 0x80, 0x14, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(header, expected, kPacketHeaderSize), 0);
    PacketHeader read = ReadPacketHeader(expected);
    EXPECT_EQ(read.uiPacketBufferFlag, 0x80020003u);
    EXPECT_EQ(read.uiDataSize, 276u);
}

TEST(VX_SocketPacketManager, StreamCutAtEveryPositionGivesTheSamePacketsInOrder) {
    const std::vector<Packet> expected = StreamPackets();
    const std::string bytes = StreamBytes(expected);
    // Each cut from 1 to 16700 splits the 16701-byte stream into two receives, so the split falls
    // once at every position inside every header and every data part.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        VX_SocketPacketManager manager;
        ASSERT_EQ(Feed(manager, bytes, 0, cut), S_OK) << "cut " << cut;
        ASSERT_EQ(Feed(manager, bytes, cut, bytes.size() - cut), S_OK) << "cut " << cut;
        SCOPED_TRACE("cut " + std::to_string(cut));
        ExpectSamePackets(Drain(manager), expected);
        // Stops at the first failing cut so that one defect does not repeat as thousands of
        // failures.
        if (HasFailure())
            return;
    }
}

TEST(VX_SocketPacketManager, StreamInChunksOfEverySmallSizeGivesTheSamePackets) {
    const std::vector<Packet> expected = StreamPackets();
    const std::string bytes = StreamBytes(expected);
    std::vector<std::size_t> chunkSizes;
    for (std::size_t size = 1; size <= 300; ++size)
        chunkSizes.push_back(size);
    // Sizes 1 to 300 cover chunks smaller than a header and chunks ending inside the 276-byte
    // message. 4093, 8192, 16384 and 16385 cut the 16384-byte packet near and across its ends.
    for (std::size_t size : {4093, 8192, 16384, 16385})
        chunkSizes.push_back(size);
    for (std::size_t chunk : chunkSizes) {
        VX_SocketPacketManager manager;
        // The last chunk is shortened to what is left; for example, chunk 300 over 16701 bytes
        // gives 55 full chunks and a final one of 201 bytes.
        for (std::size_t offset = 0; offset < bytes.size(); offset += chunk)
            ASSERT_EQ(Feed(manager, bytes, offset, std::min(chunk, bytes.size() - offset)), S_OK)
                << "chunk " << chunk;
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        ExpectSamePackets(Drain(manager), expected);
        if (HasFailure())
            return;
    }
}

TEST(VX_SocketPacketManager, PacketIsQueuedWhenItsLastByteArrives) {
    VX_SocketPacketManager manager;
    // The stream is an 8-byte empty packet, then a 284-byte packet whose header is bytes 8 to 15
    // and whose data is bytes 16 to 291.
    const std::string bytes = Frame({FN_MSGID_UserData, ""}) + Frame({FN_MSGID_UserData, Pattern(276, 4)});
    ASSERT_EQ(Feed(manager, bytes, 0, 8), S_OK);  // an empty packet's header ends the chunk
    EXPECT_EQ(manager.GetReceivePacketCount(), 1u);
    ASSERT_EQ(Feed(manager, bytes, 8, 3), S_OK);     // 3 header bytes
    ASSERT_EQ(Feed(manager, bytes, 11, 105), S_OK);  // the header's rest and 100 data bytes
    // After 116 bytes the second packet has its header and 100 of its 276 data bytes, so only the
    // empty packet may be queued so far.
    EXPECT_EQ(manager.GetReceivePacketCount(), 1u);
    ASSERT_EQ(Feed(manager, bytes, 116, bytes.size() - 116), S_OK);
    ExpectSamePackets(Drain(manager), {{FN_MSGID_UserData, ""}, {FN_MSGID_UserData, Pattern(276, 4)}});
}

TEST(VX_SocketPacketManager, HeadersOfPacketsAtTheLimitOrLargerAreRejectedBeforeAnyAllocation) {
    // 0x7FFF8 plus the 8 header bytes is 0x80000, the whole-packet limit, while 0x7FFF7 is
    // accepted elsewhere. Adding 8 in 32 bits turns 0xFFFFFFF8, 0xFFFFFFFC and 0xFFFFFFFF into 0,
    // 4 and 7, and 0xFFFFFFF7 is the largest value that does not wrap; all of these must still be
    // refused.
    for (std::uint32_t size :
         {0x7FFF8u, 0x7FFF9u, 0x80000u, 0xFFFFFFF7u, 0xFFFFFFF8u, 0xFFFFFFFCu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        VX_SocketPacketManager manager;
        unsigned char header[kPacketHeaderSize];
        WritePacketHeader(PacketHeader{FN_MSGID_UserData, size}, header);
        VX_SocketBuffer buffer;
        // The buffer holds only the 8 header bytes, so the manager must decide on the header
        // alone.
        ASSERT_EQ(buffer.CreateBuffer(kPacketHeaderSize), S_OK);
        ASSERT_EQ(buffer.AddData(header, kPacketHeaderSize), S_OK);

        // Counting covers only ProcessReceiveBuffer. The result is saved and checked after
        // disarming, so gtest's own allocations on a failure stay out of the count.
        g_nAllocations = 0;
        g_bCountAllocations = true;
        HRESULT hr = manager.ProcessReceiveBuffer(&buffer);
        g_bCountAllocations = false;
        EXPECT_EQ(hr, SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge);
        EXPECT_EQ(g_nAllocations.load(), 0);
        EXPECT_EQ(manager.GetReceivePacketCount(), 0u);
    }
}

TEST(VX_SocketPacketManager, LargestPacketBelowTheLimitIsReassembled) {
    VX_SocketPacketManager manager;
    // 0x7FFF7 data bytes make a 0x7FFFF-byte frame, one below the limit. It arrives in 32 receives
    // of 16384 bytes, the last one 16383 bytes long.
    const Packet largest{FN_MSGID_UserData, Pattern(0x7FFF7, 5)};
    const std::string bytes = Frame(largest);
    ASSERT_EQ(Feed(manager, bytes, 0, 16384), S_OK);
    for (std::size_t offset = 16384; offset < bytes.size(); offset += 16384)
        ASSERT_EQ(Feed(manager, bytes, offset, std::min<std::size_t>(16384, bytes.size() - offset)), S_OK);
    ExpectSamePackets(Drain(manager), {largest});
}

TEST(VX_SocketPacketManager, PacketsBeforeARejectedHeaderStayQueued) {
    VX_SocketPacketManager manager;
    const Packet good{FN_MSGID_UserData, Pattern(276, 6)};
    unsigned char header[kPacketHeaderSize];
    WritePacketHeader(PacketHeader{FN_MSGID_UserData, 0xFFFFFFF8u}, header);
    // A complete 284-byte packet, then a header announcing 0xFFFFFFF8 data bytes, then four bytes
    // that are never read as a packet.
    const std::string bytes = Frame(good) + std::string(reinterpret_cast<const char*>(header), 8) + "junk";
    // All of it comes in one receive. The call fails on the second header, but the packet
    // completed before that header stays queued.
    EXPECT_EQ(Feed(manager, bytes, 0, bytes.size()), SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge);
    ExpectSamePackets(Drain(manager), {good});
}

TEST(VX_SocketPacketManager, ReceivedBufferWithoutBytesIsRejected) {
    VX_SocketPacketManager manager;
    // A null debug manager is refused by Initiation.
    EXPECT_EQ(manager.Initiation(nullptr), SocketPacketManager_Initiation_DebugManagerNull);
    EXPECT_EQ(manager.ProcessReceiveBuffer(nullptr),
              SocketPacketManager_ProcessReceiveBuffer_ReceiveBufferObjNull);
    VX_SocketBuffer buffer;
    // A buffer never created is refused as having no data; once created but still empty, it is
    // refused as having size zero.
    EXPECT_EQ(manager.ProcessReceiveBuffer(&buffer), SocketPacketManager_ProcessReceiveBuffer_DataNull);
    ASSERT_EQ(buffer.CreateBuffer(16), S_OK);
    EXPECT_EQ(manager.ProcessReceiveBuffer(&buffer), SocketPacketManager_ProcessReceiveBuffer_DataSizeZero);
    EXPECT_EQ(manager.GetReceivePacketCount(), 0u);
}

// Packets made by the Create calls join the same receive queue behind the reassembled one, in call
// order.
TEST(VX_SocketPacketManager, LocallyMadePacketsCarryFlagAndDataBehindReassembledOnes) {
    VX_SocketPacketManager manager;
    const Packet half{FN_MSGID_UserData, Pattern(276, 7)};
    const std::string bytes = Frame(half);
    ASSERT_EQ(Feed(manager, bytes, 0, bytes.size()), S_OK);
    ASSERT_EQ(manager.CreateUserPacket(FN_MSGID_UserMax, 3, "abc"), S_OK);
    ASSERT_EQ(manager.CreateSyetemPacketFromText(FN_MSGID_SystemConnectionReset, "reset"), S_OK);
    ASSERT_EQ(manager.CreateSyetemPacketFromString(FN_MSGID_SystemPeerClosed, std::string("closed")), S_OK);
    // A null text is accepted and gives a packet with empty data.
    ASSERT_EQ(manager.CreateSyetemPacketFromText(FN_MSGID_SystemIoError, nullptr), S_OK);
    ASSERT_EQ(
        manager.CreateSyetemPacket(FN_MSGID_SystemPostReceiveFail, 0x7FFF7, std::string(0x7FFF7, 'p').data()),
        S_OK);
    EXPECT_EQ(manager.CreateSyetemPacket(FN_MSGID_SystemIoError, 0x7FFF8, std::string(0x7FFF8, 'p').data()),
              SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge);
    EXPECT_EQ(manager.CreateSyetemPacket(FN_MSGID_SystemIoError, 0xFFFFFFFF, "x"),
              SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge);
    ExpectSamePackets(Drain(manager), {half,
                                       {FN_MSGID_UserMax, "abc"},
                                       {FN_MSGID_SystemConnectionReset, "reset"},
                                       {FN_MSGID_SystemPeerClosed, "closed"},
                                       {FN_MSGID_SystemIoError, ""},
                                       {FN_MSGID_SystemPostReceiveFail, std::string(0x7FFF7, 'p')}});
}

TEST(VX_SocketPacketManager, ClearAndDestructionFreeQueuedAndPartialPackets) {
    // Held by unique_ptr so that destruction happens at a chosen point inside the test.
    auto manager = std::make_unique<VX_SocketPacketManager>();
    // Of the 16701-byte stream, the first 400 bytes hold the 8-, 9- and 284-byte frames (301
    // bytes), then the 16384-byte packet's header and 91 of its data bytes.
    const std::string bytes = StreamBytes(StreamPackets());
    ASSERT_EQ(Feed(*manager, bytes, 0, 400), S_OK);  // three packets whole, the fourth begun
    EXPECT_EQ(manager->GetReceivePacketCount(), 3u);
    manager->ClearReceivePackets();
    EXPECT_EQ(manager->GetReceivePacketCount(), 0u);
    // After clearing, the queue takes new packets again.
    ASSERT_EQ(manager->CreateSyetemPacketFromText(FN_MSGID_SystemPeerClosed, "closed"), S_OK);
    manager->PushReceivePacketObj(nullptr);  // traced, nothing queued
    EXPECT_EQ(manager->GetReceivePacketCount(), 1u);
    manager.reset();  // the sanitizer build's leak check sees anything left behind
}

// Completion threads reassemble and queue system packets while the main thread pops and frees.
TEST(VX_SocketPacketManager, PacketsFromSeveralThreadsReachTheConsumerInOrderWithData) {
    // 3000 reassembled data packets and 1000 system packets come from two threads and interleave
    // freely; only each kind's own order is fixed.
    constexpr int kDataPackets = 3000;
    constexpr int kSystemPackets = 1000;
    VX_SocketPacketManager manager;

    std::string stream;
    for (int i = 0; i < kDataPackets; ++i)
        stream += Frame({FN_MSGID_UserData, "data " + std::to_string(i)});

    // Frames here are 14 to 17 bytes long, so 37-byte receives cut packets at shifting points.
    std::thread receiving([&] {
        for (std::size_t offset = 0; offset < stream.size(); offset += 37)
            ASSERT_EQ(Feed(manager, stream, offset, std::min<std::size_t>(37, stream.size() - offset)), S_OK);
    });
    std::thread failing([&] {
        for (int i = 0; i < kSystemPackets; ++i)
            ASSERT_EQ(
                manager.CreateSyetemPacketFromString(FN_MSGID_SystemIoError, "event " + std::to_string(i)),
                S_OK);
    });

    std::atomic<bool> producersDone{false};
    // Joins both producers before queuing PeerClosed, so that packet is the last one queued; only
    // then is producersDone set.
    std::thread closing([&] {
        receiving.join();
        failing.join();
        EXPECT_EQ(manager.CreateSyetemPacketFromText(FN_MSGID_SystemPeerClosed, "closed"), S_OK);
        producersDone = true;
    });
    // The consumer pops while the producers queue; the order is checked once everyone is done.
    std::vector<Packet> consumed;
    for (bool done = false; !done;) {
        // done is read before draining. A drain that starts after producersDone was seen true runs
        // after the last packet was queued, so it takes everything left and the loop ends without
        // missing packets.
        done = producersDone.load();
        std::vector<Packet> packets = Drain(manager);
        consumed.insert(consumed.end(), packets.begin(), packets.end());
    }
    closing.join();

    int nextData = 0;
    int nextSystem = 0;
    ASSERT_FALSE(consumed.empty());
    // i + 1 stops before the last packet, which the checks after the loop require to be
    // PeerClosed.
    for (std::size_t i = 0; i + 1 < consumed.size(); ++i) {
        const Packet& packet = consumed[i];
        if (packet.flag == FN_MSGID_UserData) {
            ASSERT_EQ(packet.data, "data " + std::to_string(nextData++));
        } else {
            ASSERT_EQ(packet.flag, FN_MSGID_SystemIoError);
            ASSERT_EQ(packet.data, "event " + std::to_string(nextSystem++));
        }
    }
    EXPECT_EQ(nextData, kDataPackets);
    EXPECT_EQ(nextSystem, kSystemPackets);
    EXPECT_EQ(consumed.back().flag, FN_MSGID_SystemPeerClosed);
    EXPECT_EQ(consumed.back().data, "closed");
}

TEST(VX_SocketPacketManager, UserFlagOutOfRangeIsRefusedAndTraced) {
    // A folder named by the process id keeps parallel runs apart; it is emptied first and removed
    // at the end.
    const fs::path folder = fs::temp_directory_path() / ("packets-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Debug.ini switches tracing on into trace.log in that folder; Initiation is given the folder
    // path with a trailing slash.
    std::ofstream(folder / "Debug.ini") << "[Trace]\nEnabled=1\nFile=trace.log\n";
    {
        VX_DebugManager debug;
        ASSERT_EQ(debug.Initiation((folder.string() + "/").c_str()), S_OK);
        VX_SocketPacketManager manager;
        ASSERT_EQ(manager.Initiation(&debug), S_OK);
        struct Case {
            std::uint32_t flag;
            HRESULT expected;
        };
        // Flags 0 and 0x7FFFFFFF are accepted; flags with the top bit set are refused, matching
        // the range 0x0~0x7fffffff named in the trace.
        for (const Case& c : {Case{0, S_OK}, Case{0x7FFFFFFF, S_OK},
                              Case{0x80000000, SocketPacketManager_CreateUserPacket_PacketBufferFlagInvalid},
                              Case{0x80020001, SocketPacketManager_CreateUserPacket_PacketBufferFlagInvalid}})
            EXPECT_EQ(manager.CreateUserPacket(c.flag, 1, "u"), c.expected) << std::hex << c.flag;
        // Only the two accepted packets are queued.
        EXPECT_EQ(manager.GetReceivePacketCount(), 2u);
    }
    // The trace is read only after the inner block has destroyed both the packet manager and the
    // debug manager.
    std::ifstream in(folder / "trace.log", std::ios::binary);
    std::stringstream trace;
    trace << in.rdbuf();
    // Exactly one line ending in \r\n for each refused flag, and nothing for the accepted ones.
    EXPECT_EQ(
        trace.str(),
        "PacketBufferFlag:0x80000000(0x0~0x7fffffff) Invalid. CreateBuffer Fail. HRESULT:0x80421321 \r\n"
        "PacketBufferFlag:0x80020001(0x0~0x7fffffff) Invalid. CreateBuffer Fail. HRESULT:0x80421321 \r\n");
    fs::remove_all(folder);
}
