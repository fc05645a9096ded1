/*
 * Tests three buffer types. VX_SocketBuffer is a fixed-capacity byte area with a use length and an
 * overlapped record that leads back to it. VX_SocketBufferManager keeps a pending list, oldest
 * first, from which buffers are removed by identity from several threads. VX_SocketPacketBuffer
 * holds one framed packet, header included, under a whole-packet size limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/net/SocketResultCodes.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketBufferManager.h"
#include "service/net/VX_SocketPacketBuffer.h"

using namespace VexNamespace;

namespace {

// Holds for size 0 too, since all_of over an empty range is true.
bool AllZero(const char* data, std::uint32_t size) {
    return std::all_of(data, data + size, [](char c) { return c == 0; });
}

}  // namespace

TEST(VX_SocketBuffer, CreateBufferHonoursTheSizeLimitAndStartsEmptyAndZeroed) {
    struct Case {
        std::uint32_t size;
        HRESULT expected;
        std::uint32_t capacity;
    };
    // Each case first puts three bytes into a 64-byte buffer, then re-creates it. Up to 0x400000
    // bytes the new storage is zeroed and the use length reset to 0; above that the call fails and
    // leaves no storage at all, not the old 64 bytes; size 0 succeeds with no storage.
    for (const Case& c :
         {Case{1, S_OK, 1}, Case{16384, S_OK, 16384}, Case{0x400000, S_OK, 0x400000},
          Case{0x400001, SocketBuffer_CreateBuffer_BufferSizeTooLarge, 0},
          Case{0xFFFFFFFF, SocketBuffer_CreateBuffer_BufferSizeTooLarge, 0}, Case{0, S_OK, 0}}) {
        SCOPED_TRACE(c.size);
        VX_SocketBuffer buffer;
        ASSERT_EQ(buffer.CreateBuffer(64), S_OK);
        ASSERT_EQ(buffer.AddData("old", 3), S_OK);

        EXPECT_EQ(buffer.CreateBuffer(c.size), c.expected);
        EXPECT_EQ(buffer.GetBufferSize(), c.capacity);
        EXPECT_EQ(buffer.GetBufferUseLength(), 0u);
        if (c.capacity == 0) {
            EXPECT_EQ(buffer.GetBuffer(), nullptr);
        } else {
            ASSERT_NE(buffer.GetBuffer(), nullptr);
            EXPECT_TRUE(AllZero(buffer.GetBuffer(), c.capacity));
        }
    }
}

TEST(VX_SocketBuffer, UseLengthAndAddDataStayWithinTheCapacity) {
    VX_SocketBuffer buffer;
    EXPECT_EQ(buffer.SetBufferUseLength(0), SocketBuffer_SetBufferUseLength_YouMustCreateBuffer);
    EXPECT_EQ(buffer.AddData("x", 1), SocketBuffer_AddData_NotCreateBuffer);

    ASSERT_EQ(buffer.CreateBuffer(10), S_OK);
    EXPECT_EQ(buffer.AddData("abcd", 4), S_OK);
    // Ten bytes fill the 10-byte capacity exactly; one more is refused, while adding nothing from
    // a null pointer is accepted.
    EXPECT_EQ(buffer.AddData("efghij", 6), S_OK);
    EXPECT_EQ(std::string(buffer.GetBuffer(), buffer.GetBufferUseLength()), "abcdefghij");
    EXPECT_EQ(buffer.AddData("k", 1), SocketBuffer_AddData_NotEnoughSurplusBufferSize);
    EXPECT_EQ(buffer.AddData(nullptr, 0), S_OK);

    // A use length above the capacity is refused and leaves the length at 10.
    EXPECT_EQ(buffer.SetBufferUseLength(11), SocketBuffer_SetBufferUseLength_UseLengthOverflow);
    EXPECT_EQ(buffer.GetBufferUseLength(), 10u);
    // Setting the use length to 2 moves the append point. The next AddData writes from index 2,
    // giving abXYZ, and leaves 5 bytes of room.
    ASSERT_EQ(buffer.SetBufferUseLength(2), S_OK);
    EXPECT_EQ(buffer.AddData("XYZ", 3), S_OK);
    EXPECT_EQ(std::string(buffer.GetBuffer(), buffer.GetBufferUseLength()), "abXYZ");
    // A huge count must not wrap around the room that is left.
    EXPECT_EQ(buffer.AddData("x", 0xFFFFFFFF), SocketBuffer_AddData_NotEnoughSurplusBufferSize);
}

TEST(VX_SocketBuffer, OverlappedRecordLeadsBackToItsBuffer) {
    VX_SocketBuffer first;
    VX_SocketBuffer second;
    // FromOverlapped recovers the owning buffer from its overlapped record, so a completion
    // carrying only the record can find its buffer; null maps to null.
    EXPECT_EQ(VX_SocketBuffer::FromOverlapped(first.GetOverlapped()), &first);
    EXPECT_EQ(VX_SocketBuffer::FromOverlapped(second.GetOverlapped()), &second);
    EXPECT_EQ(VX_SocketBuffer::FromOverlapped(nullptr), nullptr);
    // A fresh buffer has operation flag 0 and no container.
    EXPECT_EQ(first.GetOperationFlag(), 0);
    EXPECT_EQ(first.GetSocketContainer(), nullptr);
}

TEST(VX_SocketBufferManager, KeepsPendingBuffersOldestFirstAndRemovesThatVeryBuffer) {
    // Buffers that are popped or removed go back to the caller, who deletes them here.
    VX_SocketBufferManager manager;
    auto* a = new VX_SocketBuffer;
    auto* b = new VX_SocketBuffer;
    auto* c = new VX_SocketBuffer;
    auto* leftOver = new VX_SocketBuffer;
    EXPECT_EQ(manager.PushPendingResource(nullptr),
              SocketBufferManager_PushPendingResource_SocketBufferObjNull);
    for (VX_SocketBuffer* buffer : {a, b, c})
        ASSERT_EQ(manager.PushPendingResource(buffer), S_OK);
    EXPECT_EQ(manager.GetPendingResourceCount(), 3u);

    EXPECT_EQ(manager.RemovePendingResource(nullptr),
              SocketBufferManager_RemovePendingResource_SocketBufferObjNull);
    // b is taken from the middle of the list; removing it again finds it no longer pending, and
    // the pops then give a and c in push order.
    EXPECT_EQ(manager.RemovePendingResource(b), S_OK);
    EXPECT_EQ(manager.RemovePendingResource(b), SocketBufferManager_RemovePendingResource_NotPending);
    delete b;

    VX_SocketBuffer* popped = nullptr;
    ASSERT_EQ(manager.PopPendingResource(popped), S_OK);
    EXPECT_EQ(popped, a);
    delete popped;
    ASSERT_EQ(manager.PopPendingResource(popped), S_OK);
    EXPECT_EQ(popped, c);
    delete popped;
    // An empty list pops as S_OK with a null buffer.
    ASSERT_EQ(manager.PopPendingResource(popped), S_OK);
    EXPECT_EQ(popped, nullptr);
    EXPECT_EQ(manager.GetPendingResourceCount(), 0u);

    // Still listed when the manager goes: deleted with it (the leak check of the sanitizer build sees it).
    ASSERT_EQ(manager.PushPendingResource(leftOver), S_OK);
}

TEST(VX_SocketBufferManager, ThreadsPushingAndRemovingLoseNoBuffer) {
    constexpr int kThreads = 4;
    constexpr int kBuffersPerThread = 2000;
    VX_SocketBufferManager manager;
    // The buffers are vector elements, not allocated with new, and they are destroyed before the
    // manager declared above them, so every one must be removed by then.
    std::vector<std::vector<VX_SocketBuffer>> buffers(kThreads);
    for (auto& own : buffers)
        own = std::vector<VX_SocketBuffer>(kBuffersPerThread);

    std::vector<std::thread> threads;
    // One failure counter per thread, so no two threads write the same counter.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // Each thread pushes its own 2000 buffers and then removes them, so every removal must
        // find its buffer however the other threads changed the list meanwhile.
        threads.emplace_back([&, t] {
            for (VX_SocketBuffer& buffer : buffers[t])
                if (manager.PushPendingResource(&buffer) != S_OK)
                    ++failures[t];
            // Remove in reverse so that removals hit the middle of a list the other threads still change.
            for (auto it = buffers[t].rbegin(); it != buffers[t].rend(); ++it)
                if (manager.RemovePendingResource(&*it) != S_OK)
                    ++failures[t];
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(manager.GetPendingResourceCount(), 0u);
}

TEST(VX_SocketPacketBuffer, CreateBufferRefusesWholePacketsOfTheLimitOrMore) {
    struct Case {
        std::uint32_t size;
        HRESULT expected;
    };
    // The limit covers the whole packet, header included: 0x7FFFF is accepted and 0x80000 refused,
    // which allows 8 header bytes plus at most 0x7FFF7 data bytes.
    for (const Case& c : {Case{8, S_OK}, Case{0x7FFFF, S_OK},
                          Case{0x80000, SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge},
                          Case{0xFFFFFFFF, SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge}}) {
        SCOPED_TRACE(c.size);
        VX_SocketPacketBuffer packet;
        EXPECT_EQ(packet.CreateBuffer(c.size), c.expected);
        EXPECT_EQ(packet.GetBufferLength(), 0u);
        if (c.expected == S_OK) {
            EXPECT_EQ(packet.GetBufferSize(), c.size);
            // Only up to kInitialStorage bytes are read, the most the test treats as present right
            // after creation.
            EXPECT_TRUE(AllZero(packet.GetBuffer(), std::min(c.size, VX_SocketPacketBuffer::kInitialStorage)));
        } else {
            EXPECT_EQ(packet.GetBuffer(), nullptr);
        }
    }
    VX_SocketPacketBuffer empty;
    // Size 0 succeeds without any storage.
    EXPECT_EQ(empty.CreateBuffer(0), S_OK);
    EXPECT_EQ(empty.GetBuffer(), nullptr);
}

// A header may claim far more than ever arrives: the storage follows the bytes added, up to the size.
TEST(VX_SocketPacketBuffer, LargePacketGrowsWithTheBytesAdded) {
    VX_SocketPacketBuffer packet;
    ASSERT_EQ(packet.CreateBuffer(0x7FFFF), S_OK);
    std::string expected;
    // The chunks add 76001 bytes, each chunk filled with one letter picked from the running
    // length: a, m, n, then v.
    for (std::uint32_t chunk : {1000u, 1u, 5000u, 70000u}) {
        std::string bytes(chunk, static_cast<char>('a' + expected.size() % 26));
        ASSERT_EQ(packet.AddData(bytes.data(), chunk), S_OK);
        expected += bytes;
    }
    // rest is 0x7FFFF - 76001 = 448286 bytes, which fills the packet exactly, so one more byte is
    // refused.
    std::string rest(0x7FFFF - expected.size(), 'z');
    ASSERT_EQ(packet.AddData(rest.data(), static_cast<std::uint32_t>(rest.size())), S_OK);
    expected += rest;
    EXPECT_EQ(packet.AddData("x", 1), SocketPacketBuffer_AddData_NotEnoughSurplusBufferSize);
    ASSERT_EQ(packet.GetBufferLength(), expected.size());
    EXPECT_EQ(std::string(packet.GetBuffer(), packet.GetBufferLength()), expected);
}

TEST(VX_SocketPacketBuffer, AddDataAndHeaderReading) {
    VX_SocketPacketBuffer packet;
    PacketHeader header;
    EXPECT_EQ(packet.AddData("x", 1), SocketPacketBuffer_AddData_NotCreateBuffer);
    EXPECT_EQ(packet.GetPacketBufferHead(header), SocketPacketBuffer_GetPacketBufferHead_NoBuffer);

    // Capacity 11 is the 8-byte header plus 3 data bytes.
    ASSERT_EQ(packet.CreateBuffer(8 + 3), S_OK);
    // Read little-endian, these bytes give flag 0x80020001 and data size 3.
    const unsigned char wire[8] = {0x01, 0x00, 0x02, 0x80, 0x03, 0x00, 0x00, 0x00};
    ASSERT_EQ(packet.AddData(wire, 7), S_OK);
    // With 7 of the 8 header bytes present, the header cannot be read yet.
    EXPECT_EQ(packet.GetPacketBufferHead(header), SocketPacketBuffer_GetPacketBufferHead_LengthTooSmall);
    ASSERT_EQ(packet.AddData(wire + 7, 1), S_OK);
    ASSERT_EQ(packet.GetPacketBufferHead(header), S_OK);
    EXPECT_EQ(header.uiPacketBufferFlag, 0x80020001u);
    EXPECT_EQ(header.uiDataSize, 3u);

    EXPECT_EQ(packet.AddData(nullptr, 3), S_OK);  // adds nothing
    // Three bytes of room remain, so four are refused as a whole rather than cut; three then fit
    // and form the packet data, which starts after the header.
    EXPECT_EQ(packet.AddData("abcd", 4), SocketPacketBuffer_AddData_NotEnoughSurplusBufferSize);
    ASSERT_EQ(packet.AddData("abc", 3), S_OK);
    EXPECT_EQ(std::string(packet.GetPacketData(), packet.GetPacketDataLength()), "abc");
    EXPECT_EQ(packet.AddData("d", 1), SocketPacketBuffer_AddData_NotEnoughSurplusBufferSize);
}
