#include "platform/CompletionPort.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/SocketError.h"
#include "platform/Sockets.h"
#include "tests/support/LoopbackPeer.h"

namespace {

using platform::Completion;
using platform::CompletionBatch;
using platform::CompletionPort;
using platform::Overlapped;

// Distinct keys let each test tell an accept completion, reported under the listener's key, from a
// completion on an accepted connection.
constexpr std::uintptr_t kListenKey = 0x1111;
constexpr std::uintptr_t kConnectionKey = 0x2222;

// A blocking client socket of the test, outside the port.
int Connect(std::uint16_t port) {
    int client = test_support::ConnectLoopback(port);
    EXPECT_GE(client, 0);
    return client;
}

void ResetClose(int client) {
    // A linger that is on with zero seconds makes close send a reset instead of an orderly end of
    // stream.
    linger hard{1, 0};
    ::setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(client);
}

std::string ReadAll(int client, std::size_t size) {
    std::string data(size, '\0');
    std::size_t done = 0;
    // Reads until size bytes arrive or recv reports end of stream or an error, then shortens the
    // result to what was actually read.
    while (done < size) {
        ssize_t n = ::recv(client, data.data() + done, size - done, 0);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    data.resize(done);
    return data;
}

// A port with a listener on 127.0.0.1 and one accept socket prepared per PostAccept.
class CompletionPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(port.Create(), 0);
        int error = 0;
        listener = platform::CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, error);
        ASSERT_NE(listener, platform::kInvalidSocket);
        std::uint32_t loopback = 0;
        ASSERT_TRUE(platform::ParseIPv4("127.0.0.1", loopback));
        ASSERT_EQ(platform::BindSocket(listener, {loopback, 0}), 0);
        ASSERT_EQ(platform::ListenSocket(listener, 16), 0);
        platform::SocketAddress bound;
        ASSERT_EQ(platform::GetLocalAddress(listener, bound), 0);
        listenPort = bound.nPort;
        ASSERT_EQ(port.Associate(listener, kListenKey), 0);
    }

    void TearDown() override {
        for (int socket : sockets)
            platform::CloseSocket(socket);
        platform::CloseSocket(listener);
    }

    // The new socket goes into sockets before posting, so TearDown closes it even if the accept
    // never completes.
    int PostAccept(Overlapped& overlapped, std::vector<char>& buffer, std::size_t receiveSize) {
        int error = 0;
        int socket = platform::CreateSocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, error);
        sockets.push_back(socket);
        EXPECT_EQ(port.PostAccept(listener, socket, &overlapped, buffer.data(), receiveSize), 0);
        return socket;
    }

    // Accepts one client that sends `first`, and associates the connection with kConnectionKey.
    int AcceptClient(int& client, const std::string& first = "hello") {
        Overlapped overlapped;
        std::vector<char> buffer(64);
        int socket = PostAccept(overlapped, buffer, buffer.size());
        client = Connect(listenPort);
        EXPECT_EQ(::send(client, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
        Completion completion;
        // The accept completes only once the client has sent data, so the send above must come
        // before this Dequeue.
        EXPECT_TRUE(port.Dequeue(batch, completion, 5000));
        EXPECT_TRUE(completion.bSuccess);
        EXPECT_EQ(port.Associate(socket, kConnectionKey), 0);
        return socket;
    }

    Completion Next(int timeoutMs = 5000) {
        Completion completion;
        EXPECT_TRUE(port.Dequeue(batch, completion, timeoutMs));
        return completion;
    }

    // batch is the test thread's scratch space for Dequeue; other threads pass their own
    // CompletionBatch.
    CompletionPort port;
    CompletionBatch batch;
    int listener = -1;
    std::uint16_t listenPort = 0;
    std::vector<int> sockets;
};

TEST_F(CompletionPortTest, AcceptCompletesOnlyWithFirstDataAndCarriesAddresses) {
    Overlapped overlapped;
    std::vector<char> buffer(64);
    int socket = PostAccept(overlapped, buffer, 10);
    int client = Connect(listenPort);

    Completion completion;
    // A connected client that has sent nothing yet must not complete the accept within 150 ms.
    EXPECT_FALSE(port.Dequeue(batch, completion, 150)) << "no data yet, no completion";

    ASSERT_EQ(::send(client, "0123456789abcdef", 16, 0), 16);
    completion = Next();
    EXPECT_TRUE(completion.bSuccess);
    EXPECT_EQ(completion.nKey, kListenKey);
    EXPECT_EQ(completion.pOverlapped, &overlapped);
    // The client sent 16 bytes but only 10 were asked for, so the completion reports 10 and the
    // remaining 6 stay on the socket.
    EXPECT_EQ(completion.nBytes, 10u) << "at most the receive size";
    EXPECT_EQ(std::string(buffer.data(), 10), "0123456789");

    sockaddr_in clientEnd{};
    socklen_t size = sizeof clientEnd;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&clientEnd), &size);
    EXPECT_EQ(platform::FormatIPv4(overlapped.RemoteAddress.nAddress), "127.0.0.1");
    EXPECT_EQ(overlapped.RemoteAddress.nPort, ntohs(clientEnd.sin_port));
    EXPECT_EQ(overlapped.LocalAddress.nPort, listenPort);

    // The prepared socket is the connection now: the rest of the data is readable on it.
    ASSERT_EQ(port.Associate(socket, kConnectionKey), 0);
    char rest[16];
    // The Overlapped is reused once its accept has completed, and this receive returns the 6 bytes
    // the accept did not take.
    ASSERT_EQ(port.PostReceive(socket, &overlapped, rest, sizeof rest), 0);
    completion = Next();
    EXPECT_EQ(completion.nKey, kConnectionKey);
    EXPECT_EQ(std::string(rest, completion.nBytes), "abcdef");
    ::close(client);
}

TEST_F(CompletionPortTest, ReceiveEndsWithZeroOnCloseAndWithResetError) {
    int closer = -1;
    int resetter = -1;
    int closed = AcceptClient(closer);
    int reset = AcceptClient(resetter);

    char data[32];
    char other[32];
    Overlapped closedOverlapped;
    Overlapped resetOverlapped;
    ASSERT_EQ(port.PostReceive(closed, &closedOverlapped, data, sizeof data), 0);
    ASSERT_EQ(port.PostReceive(reset, &resetOverlapped, other, sizeof other), 0);
    ::close(closer);
    // An orderly close by the peer completes the pending receive successfully with 0 bytes.
    Completion completion = Next();
    EXPECT_TRUE(completion.bSuccess);
    EXPECT_EQ(completion.pOverlapped, &closedOverlapped);
    EXPECT_EQ(completion.nBytes, 0u);

    ResetClose(resetter);
    completion = Next();
    EXPECT_FALSE(completion.bSuccess);
    EXPECT_EQ(completion.pOverlapped, &resetOverlapped);
    // A reset fails the receive instead, and the error is stored both in the completion and in the
    // Overlapped.
    EXPECT_EQ(completion.nError, platform::kWsaConnectionReset);
    EXPECT_EQ(resetOverlapped.nError, platform::kWsaConnectionReset);
}

TEST_F(CompletionPortTest, SendCompletesWhenEveryByteIsOutInPostingOrder) {
    int client = -1;
    int socket = AcceptClient(client);
    // Far more than the socket buffers hold, so the layer must finish the sends piecewise.
    std::string first(3 * 1024 * 1024, 'a');
    // The rolling letter pattern makes any misordered or dropped chunk show up in the final
    // comparison.
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>('a' + i % 26);
    std::string second = "the end";
    Overlapped one;
    Overlapped two;
    ASSERT_EQ(port.PostSend(socket, &one, first.data(), first.size()), 0);
    ASSERT_EQ(port.PostSend(socket, &two, second.data(), second.size()), 0);

    std::string received;
    // The client reads on its own thread; without a reader the first send could never finish.
    std::thread reader([&] { received = ReadAll(client, first.size() + second.size()); });
    Completion completion = Next();
    EXPECT_TRUE(completion.bSuccess);
    // The large send completes first with its full byte count, and only then the small one posted
    // after it.
    EXPECT_EQ(completion.pOverlapped, &one);
    EXPECT_EQ(completion.nBytes, first.size());
    completion = Next();
    EXPECT_EQ(completion.pOverlapped, &two);
    EXPECT_EQ(completion.nBytes, second.size());
    reader.join();
    EXPECT_TRUE(received == first + second);
    ::close(client);
}

TEST_F(CompletionPortTest, EmptyCompletionWakesExactlyOneThread) {
    std::atomic<int> woken{0};
    auto wait = [&] {
        CompletionBatch own;
        Completion completion;
        if (port.Dequeue(own, completion, 400)) {
            EXPECT_EQ(completion.pOverlapped, nullptr);
            ++woken;
        }
    };
    std::thread first(wait);
    std::thread second(wait);
    // The pause lets both threads enter Dequeue before the empty completion is posted; the thread
    // not woken times out after 400 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port.PostEmpty();
    first.join();
    second.join();
    EXPECT_EQ(woken.load(), 1);
}

TEST_F(CompletionPortTest, ClosingASocketAbortsItsPendingOperations) {
    // A receive on a connection, an accept still waiting for a client, an accept whose client is
    // connected but silent: each completes once, failed with the abort error, under its own key.
    int client = -1;
    int connection = AcceptClient(client);
    char data[16];
    Overlapped receive;
    ASSERT_EQ(port.PostReceive(connection, &receive, data, sizeof data), 0);

    // Two prepared sockets are queued; a client that connects and stays silent takes the first.
    Overlapped silent;
    std::vector<char> silentBuffer(32);
    // Two accepts are queued; the silent client connects to the first, which leaves the second
    // without a connection.
    int silentSocket = PostAccept(silent, silentBuffer, 16);
    Overlapped waiting;
    std::vector<char> waitingBuffer(32);
    int waitingSocket = PostAccept(waiting, waitingBuffer, 16);
    std::uint32_t seconds = 99;
    // GetConnectTime reports 0 seconds for a socket that is not yet connected.
    ASSERT_EQ(platform::GetConnectTime(silentSocket, seconds), 0);
    EXPECT_EQ(seconds, 0u) << "no connection yet";
    int silentClient = Connect(listenPort);
    Completion completion;
    // The port takes connections while a thread waits in it; nothing completes.
    EXPECT_FALSE(port.Dequeue(batch, completion, 1100));
    // The 1100 ms wait above pushes the silent socket's connect time to at least one second, while
    // the second accept still has none.
    ASSERT_EQ(platform::GetConnectTime(silentSocket, seconds), 0);
    EXPECT_GE(seconds, 1u);
    ASSERT_EQ(platform::GetConnectTime(waitingSocket, seconds), 0);
    EXPECT_EQ(seconds, 0u);

    for (int socket : {connection, silentSocket, waitingSocket})
        platform::CloseSocket(socket);
    // The sockets are already closed, so the list is cleared to keep TearDown from closing them
    // again.
    sockets.clear();
    std::vector<Overlapped*> seen;
    for (int i = 0; i < 3; ++i) {
        completion = Next();
        EXPECT_FALSE(completion.bSuccess);
        EXPECT_EQ(completion.nError, platform::kWsaOperationAborted);
        EXPECT_EQ(completion.nKey, completion.pOverlapped == &receive ? kConnectionKey : kListenKey);
        seen.push_back(completion.pOverlapped);
    }
    // The three aborts arrive in the order the sockets were closed.
    EXPECT_EQ(seen, (std::vector<Overlapped*>{&receive, &silent, &waiting}));
    Completion none;
    EXPECT_FALSE(port.Dequeue(batch, none, 100)) << "nothing completes twice";
    ::close(client);
    ::close(silentClient);
}

TEST_F(CompletionPortTest, ShutdownEndsReceivesAtOnceAndLetsPendingSendsFinish) {
    int client = -1;
    int socket = AcceptClient(client);
    char data[16];
    Overlapped receive;
    ASSERT_EQ(port.PostReceive(socket, &receive, data, sizeof data), 0);
    std::string big(16 * 1024 * 1024, 'x');  // more than the socket buffers can take
    Overlapped send;
    ASSERT_EQ(port.PostSend(socket, &send, big.data(), big.size()), 0);

    ASSERT_EQ(platform::ShutdownSocket(socket), 0);
    Completion completion = Next();
    EXPECT_EQ(completion.pOverlapped, &receive);
    EXPECT_TRUE(completion.bSuccess);
    EXPECT_EQ(completion.nBytes, 0u);
    // After shutdown the receive ends at once with 0 bytes, while the send still waits for the
    // client to read.
    EXPECT_FALSE(port.Dequeue(batch, completion, 200)) << "the client reads nothing: the send stays pending";

    std::string received;
    // Asking for one byte more than was sent makes ReadAll return only when the stream ends, which
    // proves the end came after all the data.
    std::thread reader([&] { received = ReadAll(client, big.size() + 1); });
    completion = Next();
    EXPECT_EQ(completion.pOverlapped, &send);
    EXPECT_TRUE(completion.bSuccess);
    reader.join();
    EXPECT_EQ(received.size(), big.size()) << "every byte, then the end of the stream";

    Overlapped late;
    // A receive posted after shutdown completes immediately with 0 bytes.
    ASSERT_EQ(port.PostReceive(socket, &late, data, sizeof data), 0);
    completion = Next();
    EXPECT_EQ(completion.pOverlapped, &late);
    EXPECT_EQ(completion.nBytes, 0u);
    ::close(client);
}

TEST(SocketErrorTest, ErrnoBecomesTheWinsockNumber) {
    struct Case {
        int errnoValue;
        int expected;
    } cases[] = {{0, 0},
                 {ECONNABORTED, 10053},
                 {ECONNRESET, 10054},
                 {ETIMEDOUT, 10060},
                 {EADDRINUSE, 10048},
                 {EMFILE, 10024},
                 {EPIPE, 10058},
                 {ELOOP, platform::kWsaSystemCallFailure}};
    // A zero errno stays zero, and an errno with no listed mapping becomes kWsaSystemCallFailure.
    for (const Case& c : cases)
        EXPECT_EQ(platform::ToWinsockError(c.errnoValue), c.expected) << c.errnoValue;
}

TEST(SocketsTest, ParsesOnlyDottedIPv4) {
    std::uint32_t address = 0;
    EXPECT_TRUE(platform::ParseIPv4("127.0.0.1", address));
    EXPECT_EQ(platform::FormatIPv4(address), "127.0.0.1");
    // Only four dotted decimal parts in range are accepted: empty text, a host name, three parts,
    // an IPv6 address and an octet above 255 all fail.
    for (const char* text : {"", "localhost", "1.2.3", "::1", "256.1.1.1"}) {
        EXPECT_FALSE(platform::ParseIPv4(text, address)) << text;
    }
}

}  // namespace
