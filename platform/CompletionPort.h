// Public: an I/O completion port for sockets, on epoll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <sys/epoll.h>

#include "platform/Overlapped.h"

namespace platform {

namespace detail {
struct SocketState;
}

/// What a worker thread gets from the port: one finished operation, or an empty completion.
struct Completion {
    bool bSuccess = false;
    std::uintptr_t nKey = 0;            // the completion key the socket was associated with
    Overlapped* pOverlapped = nullptr;  // null for an empty completion
    std::uint32_t nBytes = 0;           // bytes received or sent; 0 for a receive: the peer closed
    int nError = 0;                     // Winsock error number when !bSuccess (also in pOverlapped)
};

/// The completions one worker thread took from the port in one wait and has not handed out yet.
/// Each worker thread keeps its own; it must not be shared.
class CompletionBatch {
  public:
    CompletionBatch() { m_Ready.reserve(kMaxEvents * 2); }

  private:
    friend class CompletionPort;
    static constexpr int kMaxEvents = 64;
    epoll_event m_Events[kMaxEvents];
    std::vector<Completion> m_Ready;
    std::size_t m_nNext = 0;
};

/// Sockets are associated with the port under a key; operations posted on them complete later, on
/// whichever worker thread waits in Dequeue. Every operation completes exactly once, also when its
/// socket is closed first (with kWsaOperationAborted); nothing ever completes inside a Post call.
///
/// Accepts are posted on a listening socket together with a socket made beforehand that takes over the
/// connection. They complete, under the listening socket's key, only when the client has sent data,
/// carrying that data and both addresses; until then GetConnectTime on that socket counts the seconds
/// since the connection was taken.
///
/// Threads: every call may come from any thread. The buffers of a pending operation (and its
/// Overlapped record) must stay alive until its completion has been dequeued, or its socket closed
/// and the port destroyed without dequeuing.
class CompletionPort {
  public:
    CompletionPort() = default;
    ~CompletionPort();
    CompletionPort(const CompletionPort&) = delete;
    CompletionPort& operator=(const CompletionPort&) = delete;

    /// 0 or a Winsock error number.
    int Create();
    bool IsCreated() const { return m_nEpoll >= 0; }

    /// Completions of the socket's operations carry `key`. Associating again replaces the key.
    int Associate(int socket, std::uintptr_t key);

    /// `listenSocket` must be associated and listening; `acceptSocket` is a socket of its own (made by
    /// CreateSocket) that becomes the connection. Receives at most `receiveSize` bytes into `pData`.
    int PostAccept(int listenSocket, int acceptSocket, Overlapped* pOverlapped, char* pData,
                   std::size_t receiveSize);

    /// Completes with the bytes received (1..size), or 0 when the peer closed.
    int PostReceive(int socket, Overlapped* pOverlapped, char* pData, std::size_t size);

    /// Completes once all `size` bytes are out; sends posted on one socket go out in posting order.
    int PostSend(int socket, Overlapped* pOverlapped, const char* pData, std::size_t size);

    /// Queues an empty completion: exactly one waiting thread gets it.
    void PostEmpty();

    /// `notice` runs each time a posted accept takes a connection (before its data came, so before its
    /// completion), on a worker thread under the port's locks: it must be quick and must not call the
    /// port. Set it before operations are posted.
    void SetAcceptNotice(std::function<void()> notice) { m_AcceptNotice = std::move(notice); }

    /// Waits for the next completion; false only when `timeoutMs` (-1: none) passes first.
    bool Dequeue(CompletionBatch& batch, Completion& completion, int timeoutMs = -1);

  private:
    using SocketState = detail::SocketState;
    friend int CloseSocket(int socket);
    friend int ShutdownSocket(int socket);
    friend int GetConnectTime(int socket, std::uint32_t& seconds);

    void HandleEvent(std::uint64_t tag, std::uint32_t events, std::vector<Completion>& ready);
    void AcceptConnections(int listenSocket, SocketState& listening, std::vector<Completion>& ready);
    void ReceiveFirstData(int socket, SocketState& state, std::vector<Completion>& ready);
    void Rearm(int socket, SocketState& state);
    void PostCompletion(const Completion& completion);
    static void CloseAndCancel(int socket);
    void DetachAll();

    int m_nEpoll = -1;
    int m_nWakeEvent = -1;    // eventfd counting the completions in m_Posted
    std::mutex m_AcceptLock;  // accept queues and accept state of sockets; taken before a socket's lock
    std::mutex m_PostedLock;
    std::deque<Completion> m_Posted;  // completions made outside the worker threads (empty, cancelled)
    std::function<void()> m_AcceptNotice;
};

}  // namespace platform
