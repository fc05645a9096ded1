/*
 * Runs a listening TCP server on a completion port: worker threads dequeue completions and
 * dispatch them, under one server lock, either to accept handling or to the network agent named by
 * the completion key. A completed accept becomes an agent in the new-connection queue. Closing
 * moves an agent to the wait-close queue until its sends finish, then to the wait-release queue
 * until its receives finish, and then frees it. Agents holding packets are added to two ready
 * lists (not yet handed over / handed over), and an activity event wakes the main thread's
 * WaitForActivity. Calls must follow this order: Initiation, setters, Listen, PostAccept, then
 * periodic polling and release calls; ReleaseServer stops the threads before freeing anything.
 */
#include "service/net/VX_SocketServer.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

#include "platform/CompletionPort.h"
#include "platform/SocketError.h"
#include "platform/Sockets.h"
#include "platform/ThreadName.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketAccept.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketNetworkAgent.h"
#include "service/net/VX_SocketNetworkAgentQueue.h"
#include "service/net/VX_SocketPacketManager.h"
#include "service/net/VX_SocketPendingAcceptQueue.h"
#include "service/net/VX_SocketResourceCreator.h"

namespace VexNamespace {

VX_SocketServer::VX_SocketServer() = default;

VX_SocketServer::~VX_SocketServer() {
    // ReleaseServer stops the completion threads before it frees anything, so destruction is
    // ordered the same way as an explicit release.
    ReleaseServer();
}

HRESULT VX_SocketServer::Initiation(VX_DebugManager* pDebugManager, int nAddressFamily, int nSocketType,
                                    int nProtocol) {
    if (!pDebugManager)
        return SocketServer_Initiation_DebugManagerNull;
    HRESULT hr = VX_SocketContainer::Initiation(pDebugManager, nAddressFamily, nSocketType, nProtocol);
    if (hr != S_OK) {
        TraceMessage("SocketServer Initiation Fail. hr:0x%x(%d) \r\n", hr, static_cast<int>(hr));
        return hr;
    }
    return InitiationServer();
}

HRESULT VX_SocketServer::InitiationServer() {
    // Releasing first makes a repeated Initiation discard any earlier threads, port and queues
    // instead of leaking them.
    ReleaseServer();
    m_pPendingAcceptQueue.reset(new (std::nothrow) VX_SocketPendingAcceptQueue);
    m_pNewConnectionQueue.reset(new (std::nothrow) VX_SocketNetworkAgentQueue);
    m_pWaitCloseQueue.reset(new (std::nothrow) VX_SocketNetworkAgentQueue);
    m_pWaitReleaseQueue.reset(new (std::nothrow) VX_SocketNetworkAgentQueue);
    m_pResourceCreator.reset(new (std::nothrow) VX_SocketResourceCreator);
    m_pSocketAccept.reset(new (std::nothrow) VX_SocketAccept);
    // A single failed allocation undoes all of them, so the server never runs with only some of
    // its queues.
    if (!m_pPendingAcceptQueue || !m_pNewConnectionQueue || !m_pWaitCloseQueue || !m_pWaitReleaseQueue ||
        !m_pResourceCreator || !m_pSocketAccept) {
        ReleaseServer();
        return SocketServer_HandleIoAccept_NewSocketNetworkAgentFail;
    }
    HRESULT hr = m_pResourceCreator->Initiation(m_pDebugManager);
    // Returning here leaves m_bInitiated false, so Listen and PostAccept refuse; the objects
    // already made stay until ReleaseServer.
    if (hr != S_OK) {
        TraceMessage(
            " SocketServer Initiation SocketResourceCreatorObj Initiation Fail. HRESULT:0x%x(%d) \r\n", hr,
            static_cast<int>(hr));
        return hr;
    }
    hr = m_pSocketAccept->Initiation(m_pDebugManager, this);
    if (hr != S_OK) {
        TraceMessage(" SocketServer Initiation SocketAcceptObj Initiation Fail. HRESULT:0x%x(%d) \r\n", hr,
                     static_cast<int>(hr));
        return hr;
    }
    // Defaults are reset on every initiation, so any setter called before Initiation is
    // overwritten; the setters must come after it.
    m_nMaxProcessors = kDefaultMaxProcessors;
    m_nMaxCompletionThread = kDefaultMaxCompletionThread;
    m_nAcceptTimeOut = kDefaultAcceptTimeOut;
    m_nMaximumDataPacketSize = VX_SocketNetworkAgent::kMaxDataPacketSize;
    m_nAcceptPoolSize = kDefaultAcceptPoolSize;
    m_bInitiated = true;
    return S_OK;
}

HRESULT VX_SocketServer::ReleaseServer() {
    // Threads go first because completion handlers use the queues, agents and buffers freed below.
    StopCompletionThreads();
    m_bInitiated = false;
    // No completion is handled any more: whatever is still posted can be closed and freed. Sockets are
    // closed before their buffers are freed, so that the port drops the operations first.
    for (VX_SocketNetworkAgentQueue* pQueue :
         {m_pNewConnectionQueue.get(), m_pWaitCloseQueue.get(), m_pWaitReleaseQueue.get()}) {
        if (!pQueue)
            continue;
        VX_SocketNetworkAgent* pAgent = nullptr;
        // RemoveAt(0) is repeated until it fails, which empties the queue front to back.
        while (pQueue->RemoveAt(0, pAgent) == S_OK)
            FreeAgent(pAgent);
    }
    if (m_pPendingAcceptQueue) {
        VX_SocketBuffer* pBuffer = nullptr;
        // PopFront reports S_OK with a null buffer when the queue is empty, so the null check is
        // what ends the loop.
        while (m_pPendingAcceptQueue->PopFront(pBuffer) == S_OK && pBuffer) {
            m_pResourceCreator->FreeAcceptResource(pBuffer);
        }
    }
    {
        // The ready lists hold agents freed just above, so the lists must not outlive them.
        std::lock_guard<std::mutex> hold(m_ReadyLock);
        m_ReadyNew.clear();
        m_ReadyListed.clear();
    }
    m_pSocketAccept.reset();
    m_pResourceCreator.reset();
    m_pPendingAcceptQueue.reset();
    m_pNewConnectionQueue.reset();
    m_pWaitCloseQueue.reset();
    m_pWaitReleaseQueue.reset();
    ForgetCompletionPort();
    // The port is destroyed only after every socket that used it has been closed and the threads
    // that read it are gone.
    m_pCompletionPort.reset();
    m_Threads.clear();
    // The running flags are freed only after all threads have been joined, since each thread
    // writes its own flag as it exits.
    m_pThreadRunning.reset();
    return S_OK;
}

HRESULT VX_SocketServer::StopCompletionThreads() {
    // Without a port, Listen never got as far as starting threads, so there is nothing to stop.
    if (!m_pCompletionPort)
        return S_OK;
    m_bStop = true;
    // One empty completion per thread wakes each thread blocked in Dequeue; that thread then sees
    // m_bStop and leaves its loop.
    for (std::size_t i = 0; i < m_Threads.size(); ++i)
        m_pCompletionPort->PostEmpty();
    for (;;) {
        bool bRunning = false;
        // Polls every 60 ms until each thread has cleared its running flag, and only then joins
        // them.
        for (std::size_t i = 0; i < m_Threads.size(); ++i)
            bRunning = bRunning || m_pThreadRunning[i].load();
        if (!bRunning)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    for (std::thread& thread : m_Threads) {
        if (thread.joinable())
            thread.join();
    }
    m_Threads.clear();
    return S_OK;
}

HRESULT VX_SocketServer::Listen(const std::string& sIP, const std::string& sPort) {
    // A port that already exists means Listen has run before, so a second Listen is refused as
    // well.
    if (!m_bInitiated || m_pCompletionPort) {
        TraceMessage(" SocketServer Listen NoInitiation. \r\n");
        return SocketServer_Listen_NoInitiation;
    }
    const std::uint32_t nProcessors =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(platform::ProcessorCount()), m_nMaxProcessors);
    m_pCompletionPort.reset(new (std::nothrow) platform::CompletionPort);
    if (!m_pCompletionPort || m_pCompletionPort->Create() != 0) {
        m_pCompletionPort.reset();
        return SocketServer_Listen_CreateIoCompletionPortFail;
    }
    // Example: 2 processors, m_nMaxProcessors 4, m_nMaxCompletionThread 5 gives min(4, 2) = 2 for
    // nProcessors and min(5, 2) = 2 threads. The result is never less than 1.
    const std::size_t nThreads = std::max<std::uint32_t>(1, std::min(m_nMaxCompletionThread, nProcessors));
    m_bStop = false;
    m_pThreadRunning.reset(new std::atomic<bool>[nThreads]);
    for (std::size_t i = 0; i < nThreads; ++i) {
        // The flag is set before the thread starts, so StopCompletionThreads waits for a thread
        // even if it has not begun running.
        m_pThreadRunning[i] = true;
        try {
            m_Threads.emplace_back(&VX_SocketServer::CompletionThread, this, i);
        } catch (const std::system_error&) {
            m_pThreadRunning[i] = false;
            return SocketServer_Listen_CreateCompletionThreadFail;
        }
    }
    // A client taken by an accept leaves one accept less for newcomers, long before its data completes it.
    m_pCompletionPort->SetAcceptNotice([this] {
        --m_nIdleAccepts;
        ++m_nAcceptEvents;
        m_Activity.Set();
    });
    // The listening socket's completions carry the server as their key; accept completions are
    // told apart by the buffer's operation flag, not by the key.
    if (AssociateCompletionPort(m_pCompletionPort.get(), reinterpret_cast<std::uintptr_t>(this)) != S_OK) {
        return SocketServer_Listen_CreateIoCompletionPortFail;
    }
    return VX_SocketListen::Listen(sIP, sPort, static_cast<int>(m_nAcceptPoolSize));
}

void VX_SocketServer::CompletionThread(std::size_t nIndex) {
    platform::NameThisThread("completion");
    platform::CompletionBatch batch;
    while (!m_bStop.load()) {
        platform::Completion completion;
        // A failed or empty Dequeue just loops back to check the stop flag again.
        if (!m_pCompletionPort->Dequeue(batch, completion))
            continue;
        if (m_bStop.load())
            break;
        // The empty completions posted by StopCompletionThreads carry no overlapped pointer and
        // are skipped here.
        if (completion.pOverlapped) {
            HandleIO(completion.bSuccess, completion.nKey,
                     VX_SocketBuffer::FromOverlapped(completion.pOverlapped), completion.nBytes);
        }
    }
    // Cleared only after the loop ends; StopCompletionThreads waits on this flag.
    m_pThreadRunning[nIndex] = false;
}

HRESULT VX_SocketServer::PostAccept(std::uint32_t nCount) {
    if (!m_bInitiated)
        return SocketServer_Listen_NoInitiation;
    // Each accept gets a fresh buffer and container and is queued before it is posted. A
    // completion that arrives immediately therefore finds it in the queue and removes it, instead
    // of the buffer being added after it was freed.
    for (std::uint32_t i = 0; i < nCount; ++i) {
        VX_SocketBuffer* pBuffer = nullptr;
        if (m_pResourceCreator->GetAcceptResource(pBuffer, m_nMaximumDataPacketSize, GetAddressFamily(),
                                                  GetSocketType(), GetProtocol()) != S_OK) {
            TraceMessage(" SocketServer PostAccept GetSocketBufferObj Fail. \r\n");
            return SocketServer_PostAccept_GetSocketBufferObjFail;
        }
        m_pPendingAcceptQueue->Add(pBuffer);
        ++m_nIdleAccepts;
        // On a failed post, only this accept is undone; accepts posted earlier in the same call
        // stay posted, and the error is returned.
        if (m_pSocketAccept->PostPendingAccept(pBuffer) != S_OK) {
            --m_nIdleAccepts;
            TraceMessage(" SocketServer PostAccept PostPendingAccept Fail. \r\n");
            m_pPendingAcceptQueue->Remove(pBuffer);
            m_pResourceCreator->FreeAcceptResource(pBuffer);
            return SocketServer_PostAccept_PostPendingAcceptFail;
        }
    }
    return S_OK;
}

HRESULT VX_SocketServer::HandleIO(bool bSuccess, std::uintptr_t nCompletionKey, VX_SocketBuffer* pBuffer,
                                  std::uint32_t nBytes) {
    if (!pBuffer)
        return S_OK;
    // One lock serialises all completion handling across threads. The timeout sweep of pending
    // accepts and the final release stage rely on this to know that no handler is touching a
    // buffer or agent.
    std::lock_guard<std::mutex> hold(m_ServerLock);
    const int nOperationFlag = pBuffer->GetOperationFlag();
    switch (nOperationFlag) {
        case SocketOperationFlag_Accept:
            HandleIoAccept(bSuccess, pBuffer, nBytes);
            break;
        case SocketOperationFlag_Receive:
        case SocketOperationFlag_Send: {
            // For receives and sends the completion key is the agent pointer registered at the
            // association in HandleIoAccept.
            auto* pAgent = reinterpret_cast<VX_SocketNetworkAgent*>(nCompletionKey);
            pAgent->HandleIO(bSuccess, pBuffer, nBytes);
            VX_SocketPacketManager* pPackets = pAgent->GetSocketPacketManager();
            // After the agent has consumed the completion, it is listed as ready if it now holds
            // any packet.
            if (pPackets && pPackets->GetReceivePacketCount() > 0)
                MarkReady(pAgent);
            break;
        }
        default:
            TraceMessage("SocketServer HandleIO OperationFlagNotDefinition. OperationFlag:%d(0x%x) \r\n",
                         nOperationFlag, nOperationFlag);
            break;
    }
    return S_OK;
}

// Caller holds the server lock.
HRESULT VX_SocketServer::HandleIoAccept(bool bSuccess, VX_SocketBuffer* pBuffer, std::uint32_t nBytes) {
    // Whatever the outcome, the pool has one accept less: the caller refills it. One that never took a
    // client (failed or cancelled) still counted as idle.
    if (pBuffer->GetOverlapped()->RemoteAddress.nPort == 0)
        --m_nIdleAccepts;
    // Every accept completion, successful or not, is counted and sets the activity event, so
    // WaitForActivity returns and the pool can be refilled.
    ++m_nAcceptEvents;
    m_Activity.Set();
    // A failed or cancelled accept only frees its buffer and container; the error code only
    // chooses the trace text.
    if (!bSuccess) {
        const int nError = pBuffer->GetOverlapped()->nError;
        if (nError == platform::kWsaConnectionAborted) {
            TraceMessage(
                " SocketServer HandleIoAccept Software caused connection abort. WSALastError:0x%x(%d) \r\n",
                nError, nError);
        } else if (nError == platform::kWsaConnectionReset) {
            TraceMessage(" SocketServer HandleIoAccept Connection reset by peer. WSALastError:0x%x(%d) \r\n",
                         nError, nError);
        } else {
            TraceMessage(" SocketServer HandleIoAccept Fail. WSALastError:0x%x(%d) \r\n", nError, nError);
        }
        m_pPendingAcceptQueue->Remove(pBuffer);
        m_pResourceCreator->FreeAcceptResource(pBuffer);
        return S_OK;
    }

    // The bytes that arrived with the accept are the connection's first data and are reassembled
    // below.
    pBuffer->SetBufferUseLength(nBytes);
    VX_SocketContainer* pContainer = pBuffer->GetSocketContainer();
    VX_SocketNetworkAgent* pAgent = nullptr;
    HRESULT hr = S_OK;
    // The first failing step sets hr; pAgent stays null when no agent was created.
    if (!pContainer) {
        hr = SocketServer_HandleIoAccept_SocketContainerObjNull;
    } else if (!(pAgent = new (std::nothrow) VX_SocketNetworkAgent)) {
        hr = SocketServer_HandleIoAccept_NewSocketNetworkAgentFail;
    } else {
        hr = pAgent->Initiation(m_pDebugManager, pContainer);
    }
    if (hr == S_OK) {
        pAgent->SetMaximumDataPacketSize(m_nMaximumDataPacketSize);
        m_pSocketAccept->GetAcceptExSockaAddress(pBuffer, pAgent->m_sLocalIP, pAgent->m_sRemoteIP,
                                                 pAgent->m_sLocalPort, pAgent->m_sRemotePort);
        // The first data is reassembled before the agent is placed in any queue. A failure here,
        // such as an oversized packet, closes the connection without the main thread ever seeing
        // it.
        if (pAgent->ProcessReceiveBuffer(pBuffer) != S_OK) {
            TraceMessage("SocketServer HandleIoAccept ProcessReceiveBufferFail. \r\n");
            TraceMessage("ProcessReceiveBuffer() Error! (IP: %s) (PORT: %s) \r\n",
                         pAgent->m_sRemoteIP.c_str(), pAgent->m_sRemotePort.c_str());
            hr = SocketServer_HandleIoAccept_ProcessReceiveBufferFail;
        }
    }
    // The failed agent is in no queue and has no port association, so it is deleted directly. Its
    // container is still linked to the buffer and is freed with it.
    if (hr != S_OK) {
        if (pAgent) {
            TraceClosed(pAgent);
            pContainer->Shutdown();
            pContainer->Close();
            delete pAgent;
        }
        m_pPendingAcceptQueue->Remove(pBuffer);
        m_pResourceCreator->FreeAcceptResource(pBuffer);  // the container too: no agent holds it
        return hr;
    }

    m_pPendingAcceptQueue->Remove(pBuffer);
    // The container now belongs to the agent, so it is unlinked before the buffer is freed;
    // otherwise the buffer would take the container with it.
    pBuffer->SetSocketContainer(nullptr);
    m_pResourceCreator->FreeSocketBufferObj(pBuffer);
    // From here the agent is visible to PopSocketNetworkAgentObjHavePacket and to the
    // new-connection timeout sweep.
    m_pNewConnectionQueue->Add(pAgent);

    // The agent pointer becomes the completion key that HandleIO casts back for receive and send
    // completions.
    if (pContainer->AssociateCompletionPort(m_pCompletionPort.get(),
                                            reinterpret_cast<std::uintptr_t>(pAgent)) != S_OK) {
        TraceMessage("SocketServer HandleIoAccept CreateIoCompletionPort Fail. \r\n");
        // The agent is not freed here: ForgetReady keeps it out of the ready lists, and the
        // wait-release queue frees it once no receive is in flight.
        m_pNewConnectionQueue->Remove(pAgent);
        TraceClosed(pAgent);
        ForgetReady(pAgent);
        pContainer->Shutdown();
        m_pWaitReleaseQueue->Add(pAgent);
        return SocketServer_HandleIoAccept_CreateIoCompletionPortFail;
    }
    // Packets completed from the accept's own data make the connection ready at once.
    if (pAgent->GetSocketPacketManager()->GetReceivePacketCount() > 0)
        MarkReady(pAgent);
    hr = pAgent->PostReceiveBuffer(m_nMaximumDataPacketSize);
    if (hr != S_OK) {
        TraceMessage(
            "SocketServer HandleIoAccept SocketNetworkAgentObj PostReceiveBuffer( %d ) Fail. HRESULT:0x%x "
            "\r\n",
            static_cast<int>(m_nMaximumDataPacketSize), hr);
        // Without a receive the connection would never report anything: let the main thread close it.
        pAgent->CreateSyetemPacketFromString(FN_MSGID_SystemPostReceiveFail,
                                             SystemPacketEventText(FN_MSGID_SystemPostReceiveFail));
        MarkReady(pAgent);
        return hr;
    }
    return S_OK;
}

HRESULT VX_SocketServer::ReleaseTimeOutPendingAcceptObj(std::uint32_t nTimeOut, std::uint32_t& nCount) {
    nCount = 0;
    if (!m_bInitiated)
        return S_OK;
    // Under the server lock no accept completion is being handled, so no buffer is freed meanwhile.
    std::lock_guard<std::mutex> hold(m_ServerLock);
    std::vector<VX_SocketBuffer*> TimedOut;
    // TimedOut is filled while both the server lock and the queue's lock are held.
    HRESULT hr = m_pPendingAcceptQueue->GetTimeOutPendingAcceptObj(nTimeOut, TimedOut);
    if (hr != S_OK) {
        TraceMessage(
            "SocketServer ReleaseTimeOutPendingAcceptObj SocketPendingAcceptQueueObj "
            "GetTimeOutPendingAcceptObj Fail. "
            "HRESULT:0x%x \r\n",
            hr);
        return hr;
    }
    // nCount counts sockets closed here. Their buffers leave the pending queue only when their
    // failed completions are handled, after this lock is released.
    for (VX_SocketBuffer* pBuffer : TimedOut) {
        pBuffer->GetSocketContainer()->Close();  // the aborted accept frees itself in HandleIoAccept
        ++nCount;
    }
    return S_OK;
}

HRESULT VX_SocketServer::PopSocketNetworkAgentObjHavePacket(VX_SocketNetworkAgent*& pAgent) {
    pAgent = nullptr;
    if (!m_bInitiated)
        return S_OK;
    // Takes the first new connection that has at least one packet, and removes it from the queue
    // in the same call.
    pAgent = m_pNewConnectionQueue->RemoveFirst([](VX_SocketNetworkAgent* pCandidate) {
        VX_SocketPacketManager* pPackets = pCandidate->GetSocketPacketManager();
        return pPackets && pPackets->GetReceivePacketCount() > 0;
    });
    if (pAgent) {
        std::lock_guard<std::mutex> hold(m_ReadyLock);
        // Marked as handed over under the ready lock, so any later MarkReady puts the agent into
        // m_ReadyListed instead.
        pAgent->m_bHandedOver = true;
        if (pAgent->m_bReadyQueued) {
            pAgent->m_bReadyQueued = false;
            // Relies on the invariant that an agent with m_bReadyQueued set is in exactly one
            // list, the one chosen by m_bHandedOver, which was still false here.
            m_ReadyNew.erase(std::find(m_ReadyNew.begin(), m_ReadyNew.end(), pAgent));
        }
    }
    return S_OK;
}

void VX_SocketServer::TakeNewConnectionsHavePacket(std::vector<VX_SocketNetworkAgent*>& agents) {
    agents.clear();
    if (!m_bInitiated)
        return;
    {
        std::lock_guard<std::mutex> hold(m_ReadyLock);
        // The swap takes the whole list at once and leaves m_ReadyNew empty; the flags are changed
        // under the same lock, so no MarkReady can see a half-updated agent.
        agents.swap(m_ReadyNew);
        for (VX_SocketNetworkAgent* pAgent : agents) {
            pAgent->m_bReadyQueued = false;
            pAgent->m_bHandedOver = true;
        }
    }
    // Removing the agents from the new-connection queue hands them to the caller; this happens
    // after the ready lock is released.
    for (VX_SocketNetworkAgent* pAgent : agents)
        m_pNewConnectionQueue->Remove(pAgent);
}

// There is no initiation check here, because with nothing listed the swap just returns an empty
// vector.
void VX_SocketServer::TakeConnectionsHavePacket(std::vector<VX_SocketNetworkAgent*>& agents) {
    agents.clear();
    std::lock_guard<std::mutex> hold(m_ReadyLock);
    agents.swap(m_ReadyListed);
    // Clearing the flag lets the next MarkReady list the agent again.
    for (VX_SocketNetworkAgent* pAgent : agents)
        pAgent->m_bReadyQueued = false;
}

void VX_SocketServer::MarkHavePacket(VX_SocketNetworkAgent* pAgent) {
    if (pAgent)
        MarkReady(pAgent);
}

void VX_SocketServer::MarkReady(VX_SocketNetworkAgent* pAgent) {
    bool bWake = false;
    {
        std::lock_guard<std::mutex> hold(m_ReadyLock);
        // An agent is listed at most once, and a closing agent never again.
        if (pAgent->m_bReadyQueued || pAgent->m_bClosing)
            return;
        pAgent->m_bReadyQueued = true;
        // Only the push into two empty lists sets the event. Example: three agents become ready
        // before the main thread takes them; the first sets the event and the next two do not.
        bWake = m_ReadyNew.empty() && m_ReadyListed.empty();
        (pAgent->m_bHandedOver ? m_ReadyListed : m_ReadyNew).push_back(pAgent);
    }
    // One wake-up per batch: while the lists are not empty the caller has not taken them yet.
    if (bWake)
        m_Activity.Set();
}

void VX_SocketServer::ForgetReady(VX_SocketNetworkAgent* pAgent) {
    std::lock_guard<std::mutex> hold(m_ReadyLock);
    // m_bClosing is set even when the agent is not listed, so a completion that runs later cannot
    // list it again.
    pAgent->m_bClosing = true;
    if (!pAgent->m_bReadyQueued)
        return;
    pAgent->m_bReadyQueued = false;
    auto& list = pAgent->m_bHandedOver ? m_ReadyListed : m_ReadyNew;
    list.erase(std::find(list.begin(), list.end(), pAgent));
}

bool VX_SocketServer::WaitForActivity(int nTimeOutMs, int nOtherFd) {
    // Also waits on a descriptor the caller supplies. A negative timeout is raised to 0, so -1
    // returns at once instead of blocking.
    pollfd fds[2] = {{m_Activity.Descriptor(), POLLIN, 0}, {nOtherFd, POLLIN, 0}};
    // The result is true only when the activity descriptor is readable. The caller's descriptor
    // can end the wait, but then false is returned and the event is left as it is.
    if (::poll(fds, 2, std::max(nTimeOutMs, 0)) > 0 && (fds[0].revents & POLLIN)) {
        m_Activity.TryReset();
        return true;
    }
    return false;
}

HRESULT VX_SocketServer::ReleaseTimeOutNewConnections(std::uint32_t nTimeOut, std::uint32_t& nCount) {
    nCount = 0;
    if (!m_bInitiated)
        return S_OK;
    // Same steady clock in milliseconds as GetPartialPacketSinceMs, so the two can be subtracted.
    const std::int64_t nNowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    // Multiplied in 64 bits, so a large timeout in seconds cannot overflow.
    const std::int64_t nLimitMs = static_cast<std::int64_t>(nTimeOut) * 1000;
    std::vector<VX_SocketNetworkAgent*> TimedOut;
    m_pNewConnectionQueue->RemoveAll(
        [&](VX_SocketNetworkAgent* pAgent) {
            VX_SocketPacketManager* pPackets = pAgent->GetSocketPacketManager();
            // Connections that already hold packets are left for the main thread to take.
            if (!pPackets || pPackets->GetReceivePacketCount() > 0)
                return false;
            std::int64_t nSince = pPackets->GetPartialPacketSinceMs();
            // Example: nTimeOut 10 gives 10000 ms; stuck since 1000 with now 12000 gives 11000, so
            // the agent is released. A 0 means the stream ends on a packet boundary, and the agent
            // is never released here.
            return nSince != 0 && nNowMs - nSince >= nLimitMs;
        },
        TimedOut);
    for (VX_SocketNetworkAgent* pAgent : TimedOut) {
        // The agent goes through the normal close path, so it is freed later by
        // UpdateReleaseSocketNetworkAgentObj.
        ReleaseSocketNetworkAgentObj(pAgent);
        ++nCount;
    }
    return S_OK;
}

HRESULT VX_SocketServer::StopListening() {
    return Close();
}

// A null agent returns the queue's null-agent code.
HRESULT VX_SocketServer::ReleaseSocketNetworkAgentObj(VX_SocketNetworkAgent* pAgent) {
    if (!pAgent)
        return SocketNetworkAgentQueue_Add_SocketNetworkAgentObjNull;
    TraceClosed(pAgent);
    ForgetReady(pAgent);
    // Only a shutdown: the socket stays open so that posted operations can complete before the
    // agent is freed.
    pAgent->GetSocketContainer()->Shutdown();
    return m_pWaitCloseQueue->Add(pAgent);
}

HRESULT VX_SocketServer::UpdateReleaseSocketNetworkAgentObj() {
    if (!m_bInitiated)
        return S_OK;
    // A call made while another one is running returns at once instead of waiting.
    std::unique_lock<std::mutex> releaseHold(m_ReleaseLock, std::try_to_lock);
    if (!releaseHold.owns_lock())
        return S_OK;

    std::vector<VX_SocketNetworkAgent*> Agents;
    // First stage: agents with no send in flight move on to wait for their receives.
    m_pWaitCloseQueue->RemoveAll([](VX_SocketNetworkAgent* pAgent) { return !pAgent->HasSendInFlight(); },
                                 Agents);
    for (VX_SocketNetworkAgent* pAgent : Agents) {
        TraceClosed(pAgent);
        pAgent->GetSocketContainer()->Shutdown();
        m_pWaitReleaseQueue->Add(pAgent);
    }

    Agents.clear();
    {
        // A completion handler that has just taken the last buffer out of the in-flight list may still
        // be touching the agent: collect under the server lock so that none is.
        std::lock_guard<std::mutex> hold(m_ServerLock);
        // Second stage: agents with no receive in flight are collected for freeing.
        m_pWaitReleaseQueue->RemoveAll(
            [](VX_SocketNetworkAgent* pAgent) { return !pAgent->HasReceiveInFlight(); }, Agents);
    }
    HRESULT hrResult = S_OK;
    // Every collected agent is freed even after an error; only the first error is traced and
    // returned.
    for (VX_SocketNetworkAgent* pAgent : Agents) {
        HRESULT hr = FreeAgent(pAgent);
        if (hr != S_OK && hrResult == S_OK) {
            TraceMessage(
                "SocketServer UpdateReleaseSocketNetworkAgentObj SocketResourceCreatorObj "
                "FreeSocketContainerObj Fail. "
                "HRESULT:0x%x \r\n",
                hr);
            hrResult = hr;
        }
    }
    return hrResult;
}

HRESULT VX_SocketServer::FreeAgent(VX_SocketNetworkAgent* pAgent) {
    // The container is taken before the agent is deleted, and its socket is closed before anything
    // is freed.
    VX_SocketContainer* pContainer = pAgent->GetSocketContainer();
    if (pContainer)
        pContainer->Close();
    delete pAgent;
    return m_pResourceCreator->FreeSocketContainerObj(pContainer);
}

void VX_SocketServer::TraceClosed(VX_SocketNetworkAgent* pAgent) {
    TraceMessage("SocketServer Close Connection. (IP: %s) (Port: %s)\r\n", pAgent->m_sRemoteIP.c_str(),
                 pAgent->m_sRemotePort.c_str());
}

HRESULT VX_SocketServer::SetMaxProcessors(std::uint32_t nMaxProcessors) {
    // Raised to at least 1; it takes effect only at the next Listen.
    m_nMaxProcessors = std::max<std::uint32_t>(1, nMaxProcessors);
    return S_OK;
}

HRESULT VX_SocketServer::SetMaxCompletionThread(std::uint32_t nMaxCompletionThread) {
    // The thread limit must exceed the processor limit. Example: processors 4, asked for 3: the
    // limit is set to 5 and the error is still returned.
    if (nMaxCompletionThread <= m_nMaxProcessors) {
        m_nMaxCompletionThread = m_nMaxProcessors + 1;
        TraceMessage(
            " SocketServer SetMaxCompletionThread MaxCompletionThreadMustMoreThanMaxProcessors. \r\n "
            "MaxProcessors:%d \r\n "
            "MaxCompletionThread:%d \r\n",
            static_cast<int>(m_nMaxProcessors), static_cast<int>(nMaxCompletionThread));
        return SocketServer_SetMaxCompletionThread_MustMoreThanMaxProcessors;
    }
    m_nMaxCompletionThread = nMaxCompletionThread;
    return S_OK;
}

HRESULT VX_SocketServer::SetAcceptTimeOut(std::uint32_t nSeconds) {
    m_nAcceptTimeOut = nSeconds;
    return S_OK;
}

HRESULT VX_SocketServer::SetMaximumDataPacketSize(std::uint32_t nSize) {
    // Clamped to the range kMinDataPacketSize..kMaxDataPacketSize. It applies to accepts and
    // receives posted after the call.
    if (nSize >= VX_SocketNetworkAgent::kMaxDataPacketSize) {
        nSize = VX_SocketNetworkAgent::kMaxDataPacketSize;
        TraceMessage(
            " SocketServer SetMaximumDataPacketSize MaximumDataPacketSize <= 16*1024. \r\n "
            "MaximumDataPacketSize:%d \r\n",
            static_cast<int>(nSize));
    } else if (nSize < VX_SocketNetworkAgent::kMinDataPacketSize) {
        // The accept buffer must hold the address reserve and some data.
        nSize = VX_SocketNetworkAgent::kMinDataPacketSize;
    }
    m_nMaximumDataPacketSize = nSize;
    return S_OK;
}

HRESULT VX_SocketServer::SetAcceptPoolSize(std::uint32_t nSize) {
    // Passed to Listen, so it must be set before Listen runs.
    m_nAcceptPoolSize = nSize;
    return S_OK;
}

std::size_t VX_SocketServer::GetPendingAcceptCount() {
    return m_pPendingAcceptQueue ? m_pPendingAcceptQueue->GetCount() : 0;
}

std::size_t VX_SocketServer::GetIdleAcceptCount() {
    // The signed idle counter is reported as 0 whenever it is negative.
    return static_cast<std::size_t>(std::max<std::int64_t>(m_nIdleAccepts.load(), 0));
}

std::size_t VX_SocketServer::GetNewConnectionCount() {
    // Each count reads 0 before initiation and after release, when the queue does not exist.
    return m_pNewConnectionQueue ? m_pNewConnectionQueue->GetCount() : 0;
}

std::size_t VX_SocketServer::GetWaitCloseCount() {
    return m_pWaitCloseQueue ? m_pWaitCloseQueue->GetCount() : 0;
}

std::size_t VX_SocketServer::GetWaitReleaseCount() {
    return m_pWaitReleaseQueue ? m_pWaitReleaseQueue->GetCount() : 0;
}

}  // namespace VexNamespace
