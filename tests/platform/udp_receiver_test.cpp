/*
 * Checks a UDP receiver bound to a system-chosen port with a requested socket buffer size. Receive
 * blocks until one or more datagrams are queued and returns how many it took. At(i) then gives
 * each datagram's source address, length and zero-terminated text. Stop wakes a blocked Receive,
 * which returns 0 once the queue is drained, and with a time-out Receive returns -1 and sets
 * EAGAIN when nothing arrived.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>

#include "platform/UdpReceiver.h"
#include "tests/support/LoopbackPeer.h"

using namespace platform;

namespace {

}  // namespace

TEST(UdpReceiver, TakesQueuedDatagramsInOneBatchWithTheirSource) {
    UdpReceiver receiver;
    ASSERT_EQ(receiver.Open(0, 1 << 20), 0);
    ASSERT_NE(receiver.Port(), 0);
    EXPECT_GT(receiver.BufferBytes(), 0);
    test_support::SendLoopbackDatagram(receiver.Port(), "one");
    test_support::SendLoopbackDatagram(receiver.Port(), std::string("t\0wo", 4));
    test_support::SendLoopbackDatagram(receiver.Port(), std::string(3000, 'x'));
    std::string texts;
    int taken = 0;
    // The datagrams may come back over several Receive calls, so the loop collects until all three
    // are taken.
    while (taken < 3) {
        int n = receiver.Receive();
        ASSERT_GT(n, 0);
        for (int i = 0; i < n; ++i) {
            const auto& d = receiver.At(i);
            EXPECT_STREQ(d.szFrom, "127.0.0.1");
            EXPECT_EQ(d.pText[d.nLength], '\0');
            // Building the text through a C string stops at the embedded zero, so the second
            // datagram shows as 4:t.
            texts += std::to_string(d.nLength) + ":" + std::string(d.pText).substr(0, 3) + " ";
        }
        taken += n;
    }
    // A longer datagram is cut to 2048 bytes and still ends with a zero byte.
    EXPECT_EQ(texts, "3:one 4:t 2048:xxx ");
}

TEST(UdpReceiver, StopWakesABlockedReceiveAfterDrainingTheQueue) {
    UdpReceiver receiver;
    ASSERT_EQ(receiver.Open(0, 1 << 20), 0);
    auto blocked = std::async(std::launch::async, [&] { return receiver.Receive(); });
    EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    receiver.Stop();
    EXPECT_EQ(blocked.get(), 0);

    UdpReceiver draining;
    ASSERT_EQ(draining.Open(0, 1 << 20), 0);
    test_support::SendLoopbackDatagram(draining.Port(), "late");
    draining.Stop();
    // Datagrams already queued when Stop is called are still delivered before Receive starts
    // returning 0.
    EXPECT_EQ(draining.Receive(), 1);
    EXPECT_STREQ(draining.At(0).pText, "late");
    EXPECT_EQ(draining.Receive(), 0);
}

TEST(UdpReceiver, ReceiveWithATimeOutReturnsWhenNothingCame) {
    UdpReceiver receiver;
    ASSERT_EQ(receiver.Open(0, 1 << 20), 0);
    errno = 0;
    // A zero time-out polls: with nothing queued, Receive returns -1 at once.
    EXPECT_EQ(receiver.Receive(0), -1);
    EXPECT_EQ(errno, EAGAIN);
    test_support::SendLoopbackDatagram(receiver.Port(), "now");
    EXPECT_EQ(receiver.Receive(10000), 1);
    EXPECT_STREQ(receiver.At(0).pText, "now");
}
