/*
 * Drives one connection's traffic. The agent owns a send buffer manager and a receive buffer
 * manager, a resource creator that hands out and frees buffers, and a packet manager that turns
 * received bytes into packets. Initiation builds these in order and sets m_bInitiated last, so a
 * partly failed Initiation leaves Send, posting and HandleIO refused. Send and PostReceiveBuffer
 * get a buffer, list it in the matching manager, then post it through the borrowed socket
 * container. HandleIO takes each dequeued completion and re-posts the receive buffer, frees a
 * finished buffer, or turns a failure into a system packet.
 */
#include "service/net/VX_SocketNetworkAgent.h"

#include <cstring>
#include <new>

#include "platform/SocketError.h"
#include "service/base/VX_DebugManager.h"
#include "service/net/SocketPacketFrame.h"
#include "service/net/SocketServerResultCodes.h"
#include "service/net/VX_SocketBuffer.h"
#include "service/net/VX_SocketBufferManager.h"
#include "service/net/VX_SocketContainer.h"
#include "service/net/VX_SocketPacketManager.h"
#include "service/net/VX_SocketResourceCreator.h"

namespace VexNamespace {

VX_SocketNetworkAgent::VX_SocketNetworkAgent() = default;

VX_SocketNetworkAgent::~VX_SocketNetworkAgent() {
    // Releasing frees every buffer still listed in either manager.
    ReleaseResources();
}

HRESULT VX_SocketNetworkAgent::Initiation(VX_DebugManager* pDebugManager,
                                          VX_SocketContainer* pSocketContainer) {
    if (!pDebugManager)
        return SocketNetworkAgent_Initiation_DebugManagerNull;
    if (!pSocketContainer) {
        TraceMessage("SocketNetworkAgent Initiation SocketContainerObjNull. \r\n");
        return SocketNetworkAgent_Initiation_SocketContainerObjNull;
    }
    // Earlier resources are released first, so a repeated Initiation starts clean and m_bInitiated
    // stays false until this call succeeds.
    ReleaseResources();
    m_pDebugManager = pDebugManager;
    m_pSocketContainer = pSocketContainer;

    m_pSendBufferManager.reset(new (std::nothrow) VX_SocketBufferManager);
    if (!m_pSendBufferManager) {
        TraceMessage(" SocketNetworkAgent Initiation Create Send SocketBufferManagerObj Fail.\r\n");
        return SocketNetworkAgent_Initiation_SendBufferManagerNull;
    }
    m_pReceiveBufferManager.reset(new (std::nothrow) VX_SocketBufferManager);
    if (!m_pReceiveBufferManager) {
        TraceMessage(" SocketNetworkAgent Initiation Create Receive SocketBufferManagerObj Fail.\r\n");
        return SocketNetworkAgent_Initiation_ReceiveBufferManagerNull;
    }
    m_pResourceCreator.reset(new (std::nothrow) VX_SocketResourceCreator);
    if (!m_pResourceCreator) {
        TraceMessage(" SocketNetworkAgent Initiation Create SocketResourceCreatorObj Fail.\r\n");
        return SocketNetworkAgent_Initiation_ResourceCreatorNull;
    }
    // If the creator's Initiation fails, its code is returned; the objects made so far stay in
    // place, but the agent remains uninitiated.
    HRESULT hr = m_pResourceCreator->Initiation(pDebugManager);
    if (hr != S_OK) {
        TraceMessage(
            " SocketNetworkAgent Initiation SocketResourceCreatorObj Initiation Fail. HRESULT:0x%x(%d) \r\n",
            hr, static_cast<int>(hr));
        return hr;
    }
    m_pPacketManager.reset(new (std::nothrow) VX_SocketPacketManager);
    if (!m_pPacketManager) {
        TraceMessage(" SocketNetworkAgent Initiation Create SocketPacketManagerObj Fail.\r\n");
        return SocketNetworkAgent_Initiation_PacketManagerNull;
    }
    hr = m_pPacketManager->Initiation(pDebugManager);
    if (hr != S_OK) {
        TraceMessage(
            " SocketNetworkAgent Initiation SocketPacketManagerObj Initiation Fail. HRESULT:0x%x(%d) \r\n",
            hr, static_cast<int>(hr));
        return hr;
    }
    // Every successful Initiation resets the limit to kMaxDataPacketSize, replacing any earlier
    // SetMaximumDataPacketSize.
    m_nMaximumDataPacketSize = kMaxDataPacketSize;
    m_bInitiated = true;
    return S_OK;
}

HRESULT VX_SocketNetworkAgent::ReleaseResources() {
    // Receive buffers are drained before send buffers. Each popped buffer goes back to the
    // creator, or is deleted directly when there is no creator, as after a failed Initiation.
    for (VX_SocketBufferManager* pManager : {m_pReceiveBufferManager.get(), m_pSendBufferManager.get()}) {
        if (!pManager)
            continue;
        VX_SocketBuffer* pBuffer = nullptr;
        // The loop ends on an empty list, where Pop sets the pointer to null.
        while (pManager->PopPendingResource(pBuffer) == S_OK && pBuffer) {
            if (m_pResourceCreator) {
                m_pResourceCreator->FreeSocketBufferObj(pBuffer);
            } else {
                delete pBuffer;
            }
        }
    }
    // The managers are reset only after they are drained, and the creator only after every buffer
    // has been freed through it.
    m_pReceiveBufferManager.reset();
    m_pSendBufferManager.reset();
    m_pResourceCreator.reset();
    // Queued packets are cleared before the packet manager is destroyed.
    if (m_pPacketManager)
        m_pPacketManager->ClearReceivePackets();
    m_pPacketManager.reset();
    m_bInitiated = false;
    return S_OK;
}

HRESULT VX_SocketNetworkAgent::ProcessReceiveBuffer(VX_SocketBuffer* pReceiveBuffer) {
    // Before Initiation this reports the packet-manager null code.
    if (!m_pPacketManager)
        return SocketNetworkAgent_Initiation_PacketManagerNull;
    return m_pPacketManager->ProcessReceiveBuffer(pReceiveBuffer);
}

HRESULT VX_SocketNetworkAgent::Send(const void* pData, std::uint32_t nDataSize) {
    // An empty payload is rejected.
    if (nDataSize < 1) {
        TraceMessage(" SocketNetworkAgent Send DataSizeTooSmall. DataSize:%d(Min:1) \r\n",
                     static_cast<int>(nDataSize));
        return SocketNetworkAgent_Send_DataSizeTooSmall;
    }
    // The limit is m_nMaximumDataPacketSize, which SetMaximumDataPacketSize may have changed.
    if (nDataSize > m_nMaximumDataPacketSize) {
        TraceMessage(" SocketNetworkAgent Send DataSizeTooLarge. DataSize:%d(Max:%d) \r\n",
                     static_cast<int>(nDataSize), static_cast<int>(m_nMaximumDataPacketSize));
        return SocketNetworkAgent_Send_DataSizeTooLarge;
    }
    // An uninitiated agent reports the resource-creator null code.
    if (!m_bInitiated)
        return SocketNetworkAgent_Initiation_ResourceCreatorNull;
    VX_SocketBuffer* pBuffer = nullptr;
    // Asks for room for the header plus the payload; 100 bytes of data asks for 100 +
    // kPacketHeaderSize bytes.
    HRESULT hr = m_pResourceCreator->GetSocketBufferObj(pBuffer, nDataSize + kPacketHeaderSize);
    if (hr != S_OK) {
        TraceMessage(
            " SocketNetworkAgent Send GetSocketBufferObj( SendSocketBufferObj , %d + 8 ) Fail. HRESULT:0x%x "
            "\r\n",
            static_cast<int>(nDataSize), hr);
        return hr;
    }
    pBuffer->SetSocketContainer(m_pSocketContainer);
    unsigned char header[kPacketHeaderSize];
    // The header carries the user-data message id and the payload size.
    WritePacketHeader(PacketHeader{FN_MSGID_UserData, nDataSize}, header);
    hr = pBuffer->AddData(header, kPacketHeaderSize);
    // The payload is appended only if the header went in, and together they fill the used length.
    if (hr == S_OK)
        hr = pBuffer->AddData(pData, nDataSize);
    if (hr != S_OK) {
        TraceMessage(" SocketNetworkAgent Send AddData Fail. HRESULT:0x%x \r\n", hr);
        // This buffer was never listed, so it goes straight back to the creator.
        m_pResourceCreator->FreeSocketBufferObj(pBuffer);
        return hr;
    }
    // The buffer is listed before the post, because the completion may be handled on another
    // thread before PostSend returns, and HandleIO's DropBuffer must find it.
    m_pSendBufferManager->PushPendingResource(pBuffer);
    hr = m_pSocketContainer->PostSend(pBuffer);
    if (hr != S_OK) {
        TraceMessage(" SocketNetworkAgent Send PostSend Fail. HRESULT:0x%x \r\n", hr);
        // A failed post unlists the buffer and frees it.
        DropBuffer(m_pSendBufferManager.get(), pBuffer);
    }
    return hr;
}

HRESULT VX_SocketNetworkAgent::PostReceiveBuffer(std::uint32_t nBufferSize) {
    if (nBufferSize == 0) {
        TraceMessage(" SocketNetworkAgent PostReceiveBuffer BufferSizeCannotBeZero. \r\n");
        return SocketNetworkAgent_PostReceiveBuffer_BufferSizeCannotBeZero;
    }
    VX_SocketBuffer* pBuffer = nullptr;
    // The short-circuit checks m_bInitiated before the creator is used.
    if (!m_bInitiated || m_pResourceCreator->GetSocketBufferObj(pBuffer, nBufferSize) != S_OK) {
        TraceMessage(" SocketNetworkAgent PostReceiveBuffer GetSocketBufferObj Fail. \r\n");
        return SocketNetworkAgent_PostReceiveBuffer_GetSocketBufferObjFail;
    }
    pBuffer->SetSocketContainer(m_pSocketContainer);
    // Listed before the post for the same reason as in Send.
    m_pReceiveBufferManager->PushPendingResource(pBuffer);
    HRESULT hr = m_pSocketContainer->PostReceive(pBuffer);
    if (hr != S_OK)
        DropBuffer(m_pReceiveBufferManager.get(), pBuffer);
    return hr;
}

HRESULT VX_SocketNetworkAgent::ClearReceivePackets() {
    if (m_pPacketManager)
        m_pPacketManager->ClearReceivePackets();
    return S_OK;
}

HRESULT VX_SocketNetworkAgent::CreateSyetemPacketFromString(std::uint32_t uiPacketBufferFlag,
                                                            const std::string& sText) {
    if (!m_pPacketManager)
        return SocketNetworkAgent_Initiation_PacketManagerNull;
    return m_pPacketManager->CreateSyetemPacketFromString(uiPacketBufferFlag, sText);
}

HRESULT VX_SocketNetworkAgent::CreateSyetemPacket(std::uint32_t uiPacketBufferFlag, std::uint32_t nDataSize,
                                                  const void* pData) {
    if (!m_pPacketManager)
        return SocketNetworkAgent_Initiation_PacketManagerNull;
    return m_pPacketManager->CreateSyetemPacket(uiPacketBufferFlag, nDataSize, pData);
}

HRESULT VX_SocketNetworkAgent::HandleIO(bool bSuccess, VX_SocketBuffer* pBuffer, std::uint32_t nBytes) {
    // A completion with no buffer, or one that arrives while the agent is uninitiated, is ignored
    // with S_OK.
    if (!pBuffer || !m_bInitiated)
        return S_OK;
    const int nOperationFlag = pBuffer->GetOperationFlag();
    // Builds a system packet from a flag and that flag's event text.
    auto systemPacket = [this](std::uint32_t uiFlag) {
        m_pPacketManager->CreateSyetemPacketFromText(uiFlag, SystemPacketEventText(uiFlag));
    };

    // On failure, the error stored in the overlapped record selects the system packet, and the
    // buffer is then dropped from the list that matches its operation.
    if (!bSuccess) {
        const int nError = pBuffer->GetOverlapped()->nError;
        if (nError == platform::kWsaConnectionAborted) {
            TraceMessage("SocketNetworkAgent HandleIO Software caused connection abort. \r\n");
            systemPacket(FN_MSGID_SystemConnectionAborted);
        } else if (nError == platform::kWsaConnectionReset) {
            TraceMessage("SocketNetworkAgent HandleIO An existing connection reset by peer. \r\n");
            systemPacket(FN_MSGID_SystemConnectionReset);
        } else {
            TraceMessage(
                "SocketNetworkAgent HandleIO GetQueuedCompletionStatus Fail. OperationFlag = %d; "
                "WSALastError:0x%x(%d) "
                "\r\n",
                nOperationFlag, nError, nError);
            systemPacket(FN_MSGID_SystemIoError);
        }
        // A failed buffer is never posted again.
        if (nOperationFlag == SocketOperationFlag_Receive) {
            DropBuffer(m_pReceiveBufferManager.get(), pBuffer);
        } else if (nOperationFlag == SocketOperationFlag_Send) {
            DropBuffer(m_pSendBufferManager.get(), pBuffer);
        } else {
            TraceMessage(
                "SocketNetworkAgent HandleIO OperationFlagNotDefinition. OperationFlag:%d(0x%x) \r\n",
                nOperationFlag, nOperationFlag);
        }
        // Failures return S_OK; the outcome reaches the caller as a system packet.
        return S_OK;
    }

    switch (nOperationFlag) {
        case SocketOperationFlag_Receive: {
            // Zero bytes on a successful receive means the peer closed, so the buffer is freed
            // instead of being posted again.
            if (nBytes == 0) {
                DropBuffer(m_pReceiveBufferManager.get(), pBuffer);
                systemPacket(FN_MSGID_SystemPeerClosed);
                return S_OK;
            }
            // The packet manager sees only the bytes just received; for example, 40 bytes arriving
            // in a 4096-byte buffer set the used length to 40.
            pBuffer->SetBufferUseLength(nBytes);
            HRESULT hr = m_pPacketManager->ProcessReceiveBuffer(pBuffer);
            if (hr != S_OK) {
                TraceMessage(
                    " SocketNetworkAgent HandleIO SocketPacketManagerObj ProcessReceiveBuffer Fail. "
                    "HRESULT:0x%x(%d) \r\n",
                    hr, static_cast<int>(hr));
                // Not posted again: out of the in-flight list, or the release would wait for it for ever.
                DropBuffer(m_pReceiveBufferManager.get(), pBuffer);
                systemPacket(FN_MSGID_SystemProcessReceiveFail);
                return hr;
            }
            // The same buffer stays listed and is posted again with its used length reset, so
            // nothing new is pushed.
            pBuffer->SetBufferUseLength(0);
            hr = m_pSocketContainer->PostReceive(pBuffer);
            if (hr != S_OK) {
                TraceMessage(
                    " SocketNetworkAgent HandleIO SocketPacketManagerObj PostReceive Fail. HRESULT:0x%x(%d) "
                    "\r\n",
                    hr, static_cast<int>(hr));
                DropBuffer(m_pReceiveBufferManager.get(), pBuffer);
                systemPacket(FN_MSGID_SystemPostReceiveFail);
                return hr;
            }
            return S_OK;
        }
        // A completed send is unlisted and freed; nBytes is not checked against the length posted.
        case SocketOperationFlag_Send:
            DropBuffer(m_pSendBufferManager.get(), pBuffer);
            return S_OK;
        // An unknown flag produces a system packet, and the buffer is left as it is.
        default:
            TraceMessage(
                "SocketNetworkAgent HandleIO OperationFlagNotDefinition. OperationFlag:%d(0x%x) \r\n",
                nOperationFlag, nOperationFlag);
            systemPacket(FN_MSGID_SystemOperationUndefined);
            return S_OK;
    }
}

void VX_SocketNetworkAgent::SetMaximumDataPacketSize(std::uint32_t nSize) {
    // Out-of-range values are clamped to kMinDataPacketSize or kMaxDataPacketSize instead of being
    // rejected.
    if (nSize < kMinDataPacketSize) {
        nSize = kMinDataPacketSize;
        TraceMessage(
            " SocketNetworkAgent SetMaximumDataPacketSize MaximumDataPacketSize >= 512. \r\n "
            "MaximumDataPacketSize:%d \r\n",
            static_cast<int>(nSize));
    } else if (nSize > kMaxDataPacketSize) {
        nSize = kMaxDataPacketSize;
        TraceMessage(
            " SocketNetworkAgent SetMaximumDataPacketSize MaximumDataPacketSize <= 16*1024. \r\n "
            "MaximumDataPacketSize:%d \r\n",
            static_cast<int>(nSize));
    }
    m_nMaximumDataPacketSize = nSize;
}

bool VX_SocketNetworkAgent::HasReceiveInFlight() const {
    // False before Initiation, and false once every receive has been dropped.
    return m_pReceiveBufferManager && m_pReceiveBufferManager->GetPendingResourceCount() > 0;
}

bool VX_SocketNetworkAgent::HasSendInFlight() const {
    return m_pSendBufferManager && m_pSendBufferManager->GetPendingResourceCount() > 0;
}

void VX_SocketNetworkAgent::DropBuffer(VX_SocketBufferManager* pManager, VX_SocketBuffer* pBuffer) {
    // A buffer not in that manager's list is left untouched, so dropping the same buffer a second
    // time does nothing.
    if (pManager->RemovePendingResource(pBuffer) != S_OK)
        return;  // not ours: leave it alone
    m_pResourceCreator->FreeSocketBufferObj(pBuffer);
}

}  // namespace VexNamespace
