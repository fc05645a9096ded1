/*
 * Emulates an I/O completion port on Linux with epoll: operations posted on a socket wait in a
 * per-descriptor state, the socket is armed one-shot for what its queues need, and Dequeue turns
 * epoll events into completions by doing the recv, send or accept itself. Completions made outside
 * an event (cancels, shutdowns, PostEmpty) go into a posted queue, and a semaphore eventfd in the
 * same epoll set hands each of them to exactly one waiter. An accept duplicates the connection
 * onto a socket the caller prepared and completes only with the client's first data. Locks go in
 * one order: the port's accept lock, then the listening socket's, then the accept socket's.
 */
#include "platform/CompletionPort.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/SocketError.h"
#include "platform/Sockets.h"

namespace platform {

namespace {

// Which operation an Overlapped holds; Finished and Failed set it back to none.
enum OperationKind { kKindNone = 0, kKindAccept = 1, kKindReceive = 2, kKindSend = 3 };
// An accept socket is queued on its listener until a connection arrives, then waits for the
// client's first data.
enum AcceptPhase { kAcceptNone, kAcceptQueued, kAcceptWaiting };

// Epoll tag of the wake-up eventfd; socket tags are generation << 32 | descriptor.
constexpr std::uint64_t kWakeTag = ~std::uint64_t{0};

// Steady clock, so deadlines and connect times do not move with changes of the wall clock.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Intrusive FIFO through Overlapped::pNext, so queuing allocates nothing; with a single link an
// Overlapped sits in one queue at a time.
struct OperationQueue {
    Overlapped* pHead = nullptr;
    Overlapped* pTail = nullptr;

    bool Empty() const { return pHead == nullptr; }
    void Push(Overlapped* pOverlapped) {
        pOverlapped->pNext = nullptr;
        if (pTail) {
            pTail->pNext = pOverlapped;
        } else {
            pHead = pOverlapped;
        }
        pTail = pOverlapped;
    }
    Overlapped* Pop() {
        Overlapped* pFirst = pHead;
        if (pFirst) {
            pHead = pFirst->pNext;
            if (!pHead)
                pTail = nullptr;
            pFirst->pNext = nullptr;
        }
        return pFirst;
    }
    // Linear search; false when the operation is not in the queue, as when it was popped already.
    bool Remove(Overlapped* pOverlapped) {
        Overlapped* pPrevious = nullptr;
        for (Overlapped* p = pHead; p; pPrevious = p, p = p->pNext) {
            if (p != pOverlapped)
                continue;
            (pPrevious ? pPrevious->pNext : pHead) = p->pNext;
            // When the last element is removed the tail moves back to its predecessor, or to null
            // for a queue left empty.
            if (pTail == p)
                pTail = pPrevious;
            p->pNext = nullptr;
            return true;
        }
        return false;
    }
};

}  // namespace

namespace detail {

/// What the port knows of one descriptor. States live in a table indexed by descriptor and are never
/// freed, so an epoll event that arrives after its socket was closed still finds a state; the
/// generation in the event's tag tells that it is stale. `lock` guards everything except the accept
/// fields, which also need the port's accept lock (taken first).
struct SocketState {
    std::mutex lock;
    std::atomic<CompletionPort*> pPort{nullptr};
    std::atomic<bool> bAcceptRelated{false};  // listening with accepts queued, or an accept socket
    // Bumped by Reset, so a tag handed to epoll before a close no longer matches the state.
    std::uint32_t nGeneration = 0;
    std::uintptr_t nKey = 0;
    bool bRegistered = false;  // in pPort's epoll set
    // Cleared when an event arrives; Rearm compares the wanted events with it to skip an epoll_ctl
    // when the registration already covers them.
    std::uint32_t nArmed = 0;  // events the one-shot registration is armed for
    OperationQueue Receives;
    OperationQueue Sends;
    bool bReadShut = false;
    bool bWriteShutPending = false;
    // Set when a connection is duplicated onto this socket; GetConnectTime counts from it.
    std::int64_t nConnectedAtMs = 0;

    OperationQueue Accepts;                  // listening socket: accepts waiting for a connection
    AcceptPhase nAcceptPhase = kAcceptNone;  // accept socket
    Overlapped* pAccept = nullptr;
    int nListenSocket = -1;
    std::uintptr_t nAcceptKey = 0;  // the listening socket's key, reported with the accept

    // Example: generation 2 and descriptor 7 give 0x0000000200000007; HandleEvent takes the low 32
    // bits back as the descriptor.
    std::uint64_t Tag(int socket) const { return std::uint64_t{nGeneration} << 32 | std::uint32_t(socket); }

    // Forgets the socket after it was closed: operations are dropped (the caller completes them).
    void Reset() {
        // Bumping the generation makes every event still in flight for the closed socket fail
        // HandleEvent's tag check.
        ++nGeneration;
        pPort = nullptr;
        bAcceptRelated = false;
        nKey = 0;
        bRegistered = false;
        nArmed = 0;
        Receives = {};
        Sends = {};
        bReadShut = bWriteShutPending = false;
        nConnectedAtMs = 0;
        Accepts = {};
        nAcceptPhase = kAcceptNone;
        pAccept = nullptr;
        nListenSocket = -1;
        nAcceptKey = 0;
    }
};

}  // namespace detail

namespace {

using detail::SocketState;

// Descriptor-indexed table of states, in chunks allocated on first use and kept for the process.
constexpr int kChunkBits = 10;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kMaxChunks = 4096;
// 4096 chunks of 1024 states cover descriptors 0 to 4194303; a higher descriptor has no state and
// is refused as not a socket.
std::atomic<SocketState*> g_Chunks[kMaxChunks];
std::mutex g_ChunkLock;

// Never allocates: a descriptor whose chunk was never created gives null, which callers take as
// not a socket or not attached.
SocketState* FindState(int socket) {
    if (socket < 0 || (socket >> kChunkBits) >= kMaxChunks)
        return nullptr;
    SocketState* pChunk = g_Chunks[socket >> kChunkBits].load(std::memory_order_acquire);
    return pChunk ? &pChunk[socket & (kChunkSize - 1)] : nullptr;
}

SocketState* StateOf(int socket) {
    if (socket < 0 || (socket >> kChunkBits) >= kMaxChunks)
        return nullptr;
    std::atomic<SocketState*>& chunk = g_Chunks[socket >> kChunkBits];
    SocketState* pChunk = chunk.load(std::memory_order_acquire);
    // Double-checked creation: the acquire load keeps the lock off the common path, the reload
    // under g_ChunkLock keeps two threads from both allocating the chunk, and the release store
    // publishes the built states to FindState.
    if (!pChunk) {
        std::lock_guard<std::mutex> hold(g_ChunkLock);
        pChunk = chunk.load(std::memory_order_relaxed);
        if (!pChunk) {
            pChunk = new SocketState[kChunkSize];
            chunk.store(pChunk, std::memory_order_release);
        }
    }
    return &pChunk[socket & (kChunkSize - 1)];
}

// The result is reported in the completion and also left in the Overlapped's nError for its owner;
// bytes are cut to 32 bits.
Completion Finished(Overlapped* pOverlapped, std::uintptr_t key, std::size_t bytes) {
    pOverlapped->nError = 0;
    pOverlapped->nKind = kKindNone;
    return Completion{true, key, pOverlapped, static_cast<std::uint32_t>(bytes), 0};
}

Completion Failed(Overlapped* pOverlapped, std::uintptr_t key, int error) {
    pOverlapped->nError = error;
    pOverlapped->nKind = kKindNone;
    return Completion{false, key, pOverlapped, 0, error};
}

// EINTR counts as would-block: the operation stays queued and the next event tries it again.
bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

SocketAddress FromSockaddr(const sockaddr_in& address) {
    return SocketAddress{address.sin_addr.s_addr, ntohs(address.sin_port)};
}

void PrepareOperation(Overlapped* pOverlapped, int kind, char* pData, std::size_t size) {
    pOverlapped->pData = pData;
    pOverlapped->nCapacity = size;
    pOverlapped->nDone = 0;
    pOverlapped->nKind = kind;
    pOverlapped->pNext = nullptr;
    pOverlapped->nError = 0;
}

}  // namespace

CompletionPort::~CompletionPort() {
    if (m_nEpoll < 0)
        return;
    DetachAll();
    ::close(m_nEpoll);
    ::close(m_nWakeEvent);
}

int CompletionPort::Create() {
    // A second Create on the same port is refused.
    if (m_nEpoll >= 0)
        return kWsaInvalidArgument;
    m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_nEpoll < 0)
        return LastSocketError();
    // EFD_SEMAPHORE makes each read take one count, so each posted completion wakes one reader;
    // non-blocking lets a reader that lost the race get EAGAIN instead of hanging.
    m_nWakeEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeTag;
    // On failure both descriptors are closed and set to -1, so the port stays uncreated and the
    // destructor does nothing.
    if (m_nWakeEvent < 0 || ::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nWakeEvent, &event) < 0) {
        int error = LastSocketError();
        if (m_nWakeEvent >= 0)
            ::close(m_nWakeEvent);
        ::close(m_nEpoll);
        m_nEpoll = m_nWakeEvent = -1;
        return error;
    }
    return 0;
}

int CompletionPort::Associate(int socket, std::uintptr_t key) {
    if (m_nEpoll < 0)
        return kWsaInvalidArgument;
    SocketState* pState = StateOf(socket);
    if (!pState)
        return kWsaNotSocket;
    std::lock_guard<std::mutex> hold(pState->lock);
    CompletionPort* pPort = pState->pPort.load();
    // A socket belongs to one port; associating it again with the same port only replaces the key.
    if (pPort && pPort != this)
        return kWsaInvalidArgument;
    if (!pState->bRegistered) {
        // Registered disarmed; posting an operation arms it for what that operation waits for.
        epoll_event event{};
        event.events = EPOLLONESHOT;
        event.data.u64 = pState->Tag(socket);
        if (::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, socket, &event) < 0)
            return LastSocketError();
        pState->bRegistered = true;
        pState->nArmed = 0;
    }
    pState->pPort = this;
    pState->nKey = key;
    return 0;
}

// receiveSize must be nonzero because the accept completes only with the client's first data, read
// into pData.
int CompletionPort::PostAccept(int listenSocket, int acceptSocket, Overlapped* pOverlapped, char* pData,
                               std::size_t receiveSize) {
    if (!pOverlapped || !pData || receiveSize == 0)
        return kWsaInvalidArgument;
    SocketState* pListening = FindState(listenSocket);
    SocketState* pAccepting = StateOf(acceptSocket);
    // The listening socket must already have a state, whereas the accept socket gets one created
    // if needed.
    if (!pListening || !pAccepting || listenSocket == acceptSocket)
        return kWsaNotSocket;

    // Accept lock, then the listener, then the accept socket: the same order HandleEvent and
    // CloseAndCancel use.
    std::lock_guard<std::mutex> acceptHold(m_AcceptLock);
    std::lock_guard<std::mutex> hold(pListening->lock);
    if (pListening->pPort.load() != this)
        return kWsaNotSocket;
    {
        std::lock_guard<std::mutex> acceptingHold(pAccepting->lock);
        CompletionPort* pPort = pAccepting->pPort.load();
        // Refused while the accept socket is in another accept or already registered with epoll,
        // since AcceptConnections adds it with EPOLL_CTL_ADD itself.
        if ((pPort && pPort != this) || pAccepting->nAcceptPhase != kAcceptNone || pAccepting->bRegistered) {
            return kWsaInvalidArgument;
        }
        pAccepting->pPort = this;
        pAccepting->bAcceptRelated = true;
        pAccepting->nAcceptPhase = kAcceptQueued;
        pAccepting->pAccept = pOverlapped;
        pAccepting->nListenSocket = listenSocket;
        // The listener's key is copied now, so the accept completes under that key although it
        // finishes on the accept socket's own events.
        pAccepting->nAcceptKey = pListening->nKey;
        pAccepting->nConnectedAtMs = 0;
    }
    PrepareOperation(pOverlapped, kKindAccept, pData, receiveSize);
    pOverlapped->nAcceptSocket = acceptSocket;
    pOverlapped->LocalAddress = pOverlapped->RemoteAddress = SocketAddress{};
    // Marks the listener too, so HandleEvent takes the accept lock before its lock.
    pListening->bAcceptRelated = true;
    pListening->Accepts.Push(pOverlapped);
    Rearm(listenSocket, *pListening);
    return 0;
}

int CompletionPort::PostReceive(int socket, Overlapped* pOverlapped, char* pData, std::size_t size) {
    if (!pOverlapped || !pData || size == 0)
        return kWsaInvalidArgument;
    SocketState* pState = FindState(socket);
    if (!pState)
        return kWsaNotSocket;
    std::unique_lock<std::mutex> hold(pState->lock);
    // The registration is checked as well as the port: an accept socket between PostAccept and its
    // connection has the port set but is not yet in the epoll set.
    if (pState->pPort.load() != this || !pState->bRegistered)
        return kWsaNotSocket;
    PrepareOperation(pOverlapped, kKindReceive, pData, size);
    if (pState->bReadShut) {
        // Shut down for reading: the receive ends at once, as if the peer had closed.
        std::uintptr_t key = pState->nKey;
        // The socket lock is released before posting, so the posted lock is never taken under it.
        hold.unlock();
        PostCompletion(Finished(pOverlapped, key, 0));
        return 0;
    }
    pState->Receives.Push(pOverlapped);
    Rearm(socket, *pState);
    return 0;
}

int CompletionPort::PostSend(int socket, Overlapped* pOverlapped, const char* pData, std::size_t size) {
    // A zero-length send is allowed; it completes with 0 bytes at the next writable event.
    if (!pOverlapped || (!pData && size > 0))
        return kWsaInvalidArgument;
    SocketState* pState = FindState(socket);
    if (!pState)
        return kWsaNotSocket;
    std::lock_guard<std::mutex> hold(pState->lock);
    if (pState->pPort.load() != this || !pState->bRegistered)
        return kWsaNotSocket;
    // The const is cast away only to share the data pointer; the send path only reads through it.
    PrepareOperation(pOverlapped, kKindSend, const_cast<char*>(pData), size);
    pState->Sends.Push(pOverlapped);
    Rearm(socket, *pState);
    return 0;
}

// Queues a completion with no Overlapped and key 0, waking exactly one Dequeue.
void CompletionPort::PostEmpty() {
    PostCompletion(Completion{true, 0, nullptr, 0, 0});
}

void CompletionPort::PostCompletion(const Completion& completion) {
    {
        std::lock_guard<std::mutex> hold(m_PostedLock);
        m_Posted.push_back(completion);
    }
    // One count per queued completion: the semaphore eventfd lets exactly one waiter take each.
    std::uint64_t one = 1;
    while (::write(m_nWakeEvent, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool CompletionPort::Dequeue(CompletionBatch& batch, Completion& completion, int timeoutMs) {
    // A negative timeout waits without end, and the deadline then goes unused.
    const std::int64_t deadline = timeoutMs < 0 ? 0 : NowMs() + timeoutMs;
    for (;;) {
        // Completions gathered by an earlier epoll_wait are handed out one per call before waiting
        // again; the batch resets once drained.
        if (batch.m_nNext < batch.m_Ready.size()) {
            completion = batch.m_Ready[batch.m_nNext++];
            if (batch.m_nNext == batch.m_Ready.size()) {
                batch.m_Ready.clear();
                batch.m_nNext = 0;
            }
            return true;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            std::int64_t left = deadline - NowMs();
            wait = left > 0 ? static_cast<int>(left) : 0;
        }
        // An event may give no completion (a stale tag, a receive that would block), so the loop
        // waits again until one is ready or the time is up.
        int count = ::epoll_wait(m_nEpoll, batch.m_Events, CompletionBatch::kMaxEvents, wait);
        // EINTR is taken as no events, and the next round waits for the time left.
        if (count < 0 && errno != EINTR)
            return false;
        for (int i = 0; i < count; ++i) {
            HandleEvent(batch.m_Events[i].data.u64, batch.m_Events[i].events, batch.m_Ready);
        }
        // Gives up only when a zero-wait or timed-out round found nothing; an infinite timeout
        // keeps waiting.
        if (count == 0 && timeoutMs >= 0 && batch.m_Ready.empty())
            return false;
    }
}

void CompletionPort::HandleEvent(std::uint64_t tag, std::uint32_t events, std::vector<Completion>& ready) {
    // Each wake-up read takes one count and pops at most one posted completion, matching the one
    // count per PostCompletion.
    if (tag == kWakeTag) {
        std::uint64_t count = 0;
        if (::read(m_nWakeEvent, &count, sizeof count) != sizeof count)
            return;  // another thread took it
        std::lock_guard<std::mutex> hold(m_PostedLock);
        if (!m_Posted.empty()) {
            ready.push_back(m_Posted.front());
            m_Posted.pop_front();
        }
        return;
    }
    // The low 32 bits are the descriptor; the full tag is compared under the lock to catch a
    // descriptor reused since.
    const int socket = static_cast<int>(tag & 0xFFFFFFFFu);
    SocketState* pState = FindState(socket);
    if (!pState)
        return;

    // The flag is read before locking and may change before the socket lock is held; the check
    // after it covers that.
    std::unique_lock<std::mutex> acceptHold(m_AcceptLock, std::defer_lock);
    if (pState->bAcceptRelated.load())
        acceptHold.lock();
    std::unique_lock<std::mutex> hold(pState->lock);
    if (!acceptHold.owns_lock() && pState->bAcceptRelated.load()) {
        // Became an accept socket meanwhile: take the locks in their order.
        hold.unlock();
        acceptHold.lock();
        hold.lock();
    }
    if (pState->Tag(socket) != tag || pState->pPort.load() != this)
        return;          // closed since
    // Cleared before handling, so the Rearm at the end arms again for whatever the queues still
    // want.
    pState->nArmed = 0;  // a one-shot registration is disarmed by its event

    if (!pState->Accepts.Empty())
        AcceptConnections(socket, *pState, ready);
    // A socket waiting for its accept's first data sends input to the accept, not to its receive
    // queue.
    if (pState->nAcceptPhase == kAcceptWaiting) {
        ReceiveFirstData(socket, *pState, ready);
    } else {
        if (!pState->Receives.Empty() && (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
            Overlapped* pOverlapped = pState->Receives.pHead;
            // Only the head receive is served per event; a would-block leaves it queued for the
            // next arming.
            ssize_t received =
                pState->bReadShut ? 0 : ::recv(socket, pOverlapped->pData, pOverlapped->nCapacity, 0);
            if (received >= 0) {
                ready.push_back(Finished(pState->Receives.Pop(), pState->nKey, received));
            } else if (!WouldBlock(errno)) {
                ready.push_back(Failed(pState->Receives.Pop(), pState->nKey, LastSocketError()));
            }
        }
        if (!pState->Sends.Empty() && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
            // Sends go out in order until the socket would block; a partial one keeps its progress
            // in nDone. Example: 6000 of 10000 bytes sent leaves nDone 6000, and the next event
            // sends the other 4000.
            while (Overlapped* pOverlapped = pState->Sends.pHead) {
                std::size_t left = pOverlapped->nCapacity - pOverlapped->nDone;
                ssize_t sent =
                    left ? ::send(socket, pOverlapped->pData + pOverlapped->nDone, left, MSG_NOSIGNAL) : 0;
                if (sent < 0) {
                    if (WouldBlock(errno))
                        break;
                    ready.push_back(Failed(pState->Sends.Pop(), pState->nKey, LastSocketError()));
                    continue;
                }
                pOverlapped->nDone += static_cast<std::size_t>(sent);
                if (pOverlapped->nDone < pOverlapped->nCapacity)
                    continue;
                ready.push_back(Finished(pState->Sends.Pop(), pState->nKey, pOverlapped->nCapacity));
            }
            // A shutdown asked for while sends were queued is done once the last of them
            // completes.
            if (pState->Sends.Empty() && pState->bWriteShutPending) {
                pState->bWriteShutPending = false;
                ::shutdown(socket, SHUT_WR);
            }
        }
    }
    Rearm(socket, *pState);
}

// Caller holds the accept lock and the listening socket's lock.
void CompletionPort::AcceptConnections(int listenSocket, SocketState& listening,
                                       std::vector<Completion>& ready) {
    while (!listening.Accepts.Empty()) {
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        // Connections are taken while accepts are queued, each paired with the oldest one.
        int connection = ::accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &peerSize,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO)
                continue;  // client left already
            if (WouldBlock(error))
                return;
            // No descriptor left or worse: fail one accept so that its owner learns of it; the
            // connection stays in the backlog for a later accept.
            ready.push_back(Failed(listening.Accepts.Pop(), listening.nKey, ToWinsockError(error)));
            return;
        }
        Overlapped* pOverlapped = listening.Accepts.Pop();
        const int acceptSocket = pOverlapped->nAcceptSocket;
        SocketState* pAccepting = StateOf(acceptSocket);
        std::lock_guard<std::mutex> hold(pAccepting->lock);
        // The prepared socket becomes the connection: its descriptor stays the one its owner knows.
        int error = 0;
        // dup3 puts the connection on the prepared descriptor, closing whatever that descriptor
        // held.
        if (::dup3(connection, acceptSocket, O_CLOEXEC) < 0)
            error = LastSocketError();
        ::close(connection);
        if (!error) {
            pOverlapped->RemoteAddress = FromSockaddr(peer);
            sockaddr_in local{};
            socklen_t localSize = sizeof local;
            if (::getsockname(acceptSocket, reinterpret_cast<sockaddr*>(&local), &localSize) == 0) {
                pOverlapped->LocalAddress = FromSockaddr(local);
            }
            epoll_event event{};
            // Added already armed for input, since the socket now waits for the first data.
            event.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
            event.data.u64 = pAccepting->Tag(acceptSocket);
            if (::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, acceptSocket, &event) < 0)
                error = LastSocketError();
        }
        if (error) {
            // The accept socket returns to no accept phase and is still unregistered, so it can be
            // posted in a new accept.
            pOverlapped->RemoteAddress = SocketAddress{};  // no client taken after all
            pAccepting->nAcceptPhase = kAcceptNone;
            pAccepting->pAccept = nullptr;
            pAccepting->bAcceptRelated = false;
            ready.push_back(Failed(pOverlapped, listening.nKey, error));
            continue;
        }
        pAccepting->bRegistered = true;
        pAccepting->nArmed = EPOLLIN | EPOLLRDHUP;
        pAccepting->nAcceptPhase = kAcceptWaiting;
        pAccepting->nConnectedAtMs = NowMs();
        // The notice, when set, runs for each connection taken while the accept lock, the
        // listener's lock and the accept socket's lock are held.
        if (m_AcceptNotice)
            m_AcceptNotice();
    }
}

// Caller holds the accept lock and the accept socket's lock.
void CompletionPort::ReceiveFirstData(int socket, SocketState& state, std::vector<Completion>& ready) {
    // Reached only in the waiting phase, when pAccept is set.
    Overlapped* pOverlapped = state.pAccept;
    ssize_t received = ::recv(socket, pOverlapped->pData, pOverlapped->nCapacity, 0);
    if (received < 0 && WouldBlock(errno))
        return;
    // Data, close or error, the accept is over; later events of this socket go to its receive and
    // send queues.
    state.nAcceptPhase = kAcceptNone;
    state.pAccept = nullptr;
    state.bAcceptRelated = false;
    // A client that leaves before sending completes the accept with 0 bytes, as it would on Windows.
    ready.push_back(received >= 0 ? Finished(pOverlapped, state.nAcceptKey, received)
                                  : Failed(pOverlapped, state.nAcceptKey, LastSocketError()));
}

// Caller holds the socket's lock (and the accept lock for accept state).
void CompletionPort::Rearm(int socket, SocketState& state) {
    // A waiting accept or queued receive wants input and peer hang-up, a queued send wants output,
    // a queued accept on a listener wants input.
    std::uint32_t wanted = 0;
    if (!state.Receives.Empty() || state.nAcceptPhase == kAcceptWaiting)
        wanted |= EPOLLIN | EPOLLRDHUP;
    if (!state.Sends.Empty())
        wanted |= EPOLLOUT;
    if (!state.Accepts.Empty())
        wanted |= EPOLLIN;
    // No epoll_ctl when nothing is wanted, which leaves the socket disarmed, or when the armed set
    // already covers the wanted one.
    if (wanted == 0 || (state.nArmed & wanted) == wanted)
        return;
    epoll_event event{};
    event.events = wanted | EPOLLONESHOT;
    event.data.u64 = state.Tag(socket);
    // nArmed changes only when the modify succeeds, so a failed one is tried again at the next
    // Rearm.
    if (::epoll_ctl(m_nEpoll, EPOLL_CTL_MOD, socket, &event) == 0)
        state.nArmed = wanted;
}

void CompletionPort::CloseAndCancel(int socket) {
    SocketState* pState = FindState(socket);
    CompletionPort* pPort = pState ? pState->pPort.load() : nullptr;
    // A descriptor not attached to any port is only closed.
    if (!pPort) {
        ::close(socket);
        return;
    }
    std::vector<Completion> cancelled;
    {
        // The port is the one recorded in the state, so the call needs no port of its own.
        std::lock_guard<std::mutex> acceptHold(pPort->m_AcceptLock);
        std::lock_guard<std::mutex> hold(pState->lock);
        while (Overlapped* p = pState->Receives.Pop())
            cancelled.push_back(Failed(p, pState->nKey, kWsaOperationAborted));
        while (Overlapped* p = pState->Sends.Pop())
            cancelled.push_back(Failed(p, pState->nKey, kWsaOperationAborted));
        // A queued accept is unlinked from its listener, so no connection is later duplicated onto
        // the closed descriptor.
        if (pState->nAcceptPhase == kAcceptQueued) {
            if (SocketState* pListening = FindState(pState->nListenSocket))
                pListening->Accepts.Remove(pState->pAccept);
        }
        if (pState->nAcceptPhase != kAcceptNone) {
            cancelled.push_back(Failed(pState->pAccept, pState->nAcceptKey, kWsaOperationAborted));
        }
        // Closing a listener fails each queued accept and frees its accept socket for a new
        // PostAccept.
        while (Overlapped* p = pState->Accepts.Pop()) {
            SocketState* pAccepting = FindState(p->nAcceptSocket);
            std::lock_guard<std::mutex> acceptingHold(pAccepting->lock);
            pAccepting->nAcceptPhase = kAcceptNone;
            pAccepting->pAccept = nullptr;
            pAccepting->bAcceptRelated = false;
            cancelled.push_back(Failed(p, pState->nKey, kWsaOperationAborted));
        }
        if (pState->bRegistered)
            ::epoll_ctl(pPort->m_nEpoll, EPOLL_CTL_DEL, socket, nullptr);
        // Closed under the lock, so that a socket reusing the descriptor finds the state reset.
        ::close(socket);
        pState->Reset();
    }
    // The cancellations are posted after the locks are released, each with the operation-aborted
    // error.
    for (const Completion& completion : cancelled)
        pPort->PostCompletion(completion);
}

// Run by the destructor: every socket still attached to this port is forgotten, neither closed nor
// completed.
void CompletionPort::DetachAll() {
    std::lock_guard<std::mutex> acceptHold(m_AcceptLock);
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        SocketState* pChunk = g_Chunks[chunk].load(std::memory_order_acquire);
        if (!pChunk)
            continue;
        for (int i = 0; i < kChunkSize; ++i) {
            SocketState& state = pChunk[i];
            // Unlocked first look, repeated under the lock since the socket may be closed
            // meanwhile.
            if (state.pPort.load() != this)
                continue;
            std::lock_guard<std::mutex> hold(state.lock);
            if (state.pPort.load() == this)
                state.Reset();
        }
    }
}

// Closing through the port completes every pending operation of the socket as aborted.
int CloseSocket(int socket) {
    if (socket < 0)
        return kWsaNotSocket;
    CompletionPort::CloseAndCancel(socket);
    return 0;
}

int ShutdownSocket(int socket) {
    SocketState* pState = FindState(socket);
    CompletionPort* pPort = pState ? pState->pPort.load() : nullptr;
    if (!pPort)
        return ::shutdown(socket, SHUT_RDWR) == 0 ? 0 : LastSocketError();

    std::unique_lock<std::mutex> hold(pState->lock);
    // Reading is shut at once and pending receives complete with 0 bytes, as at a peer's close;
    // writing is shut now only when no send is queued.
    pState->bReadShut = true;
    int result = 0;
    if (pState->Sends.Empty()) {
        if (::shutdown(socket, SHUT_RDWR) < 0)
            result = LastSocketError();
    } else {
        pState->bWriteShutPending = true;  // the send completion shuts the writing side
        if (::shutdown(socket, SHUT_RD) < 0)
            result = LastSocketError();
    }
    std::vector<Completion> ended;
    while (Overlapped* p = pState->Receives.Pop())
        ended.push_back(Finished(p, pState->nKey, 0));
    hold.unlock();
    for (const Completion& completion : ended)
        pPort->PostCompletion(completion);
    return result;
}

int GetConnectTime(int socket, std::uint32_t& seconds) {
    seconds = 0;
    SocketState* pState = FindState(socket);
    if (!pState)
        return 0;
    std::lock_guard<std::mutex> hold(pState->lock);
    // Zero unless the socket took a connection through an accept; reported in whole seconds,
    // rounded down, so 2500 ms gives 2.
    if (pState->nConnectedAtMs)
        seconds = static_cast<std::uint32_t>((NowMs() - pState->nConnectedAtMs) / 1000);
    return 0;
}

}  // namespace platform
