// Public: result codes of the socket containers, connection agents, resource creator and server.
#pragma once

#include "service/base/HResult.h"

namespace VexNamespace {

// Creating a socket (VX_SocketContainer::Initiation); the Winsock error each stands for is in brackets.
inline constexpr HRESULT SocketContainer_Initiation_NotInitialised = 0x80412001;             // 10093
// Creating a socket uses 0x8041200x, and the later container methods each take one 0x10 step:
// PostReceive 1x, PostSend 2x, Shutdown 3x and GetConnectTime 5x.
inline constexpr HRESULT SocketContainer_Initiation_NetworkDown = 0x80412002;                // 10050
inline constexpr HRESULT SocketContainer_Initiation_AddressFamilyNotSupported = 0x80412003;  // 10047
inline constexpr HRESULT SocketContainer_Initiation_InProgress = 0x80412004;                 // 10036
inline constexpr HRESULT SocketContainer_Initiation_TooManySockets = 0x80412005;             // 10024
inline constexpr HRESULT SocketContainer_Initiation_NoBufferSpace = 0x80412006;              // 10055
inline constexpr HRESULT SocketContainer_Initiation_ProtocolNotSupported = 0x80412007;       // 10043
inline constexpr HRESULT SocketContainer_Initiation_WrongProtocolType = 0x80412008;          // 10041
inline constexpr HRESULT SocketContainer_Initiation_SocketTypeNotSupported = 0x80412009;     // 10044
// SocketInfoUnreadable and DebugManagerNull have no Winsock error in brackets.
inline constexpr HRESULT SocketContainer_Initiation_SocketInfoUnreadable = 0x8041200A;
// The catch-all for Winsock errors is 0x8041200B, and DebugManagerNull, at 0x8041200C, is numbered
// after it.
inline constexpr HRESULT SocketContainer_Initiation_WSASocketFail = 0x8041200B;  // any other
inline constexpr HRESULT SocketContainer_Initiation_DebugManagerNull = 0x8041200C;
// Each of these container methods has one failure code only.
inline constexpr HRESULT SocketContainer_PostReceive_Fail = 0x80412011;
inline constexpr HRESULT SocketContainer_PostSend_Fail = 0x80412021;
inline constexpr HRESULT SocketContainer_Shutdown_Fail = 0x80412031;
inline constexpr HRESULT SocketContainer_GetConnectTime_Fail = 0x80412051;

// Connection agent (VX_SocketNetworkAgent).
inline constexpr HRESULT SocketNetworkAgent_Initiation_SocketContainerObjNull = 0x80434001;
// Agent codes use the separate 0x80434xxx range. Initiation's six null checks run 01 to 06, Send
// uses 1x and PostReceiveBuffer uses 2x.
inline constexpr HRESULT SocketNetworkAgent_Initiation_SendBufferManagerNull = 0x80434002;
inline constexpr HRESULT SocketNetworkAgent_Initiation_ReceiveBufferManagerNull = 0x80434003;
inline constexpr HRESULT SocketNetworkAgent_Initiation_ResourceCreatorNull = 0x80434004;
inline constexpr HRESULT SocketNetworkAgent_Initiation_PacketManagerNull = 0x80434005;
inline constexpr HRESULT SocketNetworkAgent_Initiation_DebugManagerNull = 0x80434006;
// Send's TooSmall and TooLarge are distinct codes, so a trace tells an empty send from an
// oversized one.
inline constexpr HRESULT SocketNetworkAgent_Send_DataSizeTooSmall = 0x80434011;
inline constexpr HRESULT SocketNetworkAgent_Send_DataSizeTooLarge = 0x80434012;
inline constexpr HRESULT SocketNetworkAgent_PostReceiveBuffer_BufferSizeCannotBeZero = 0x80434021;
inline constexpr HRESULT SocketNetworkAgent_PostReceiveBuffer_GetSocketBufferObjFail = 0x80434022;

// Resource creator (VX_SocketResourceCreator).
inline constexpr HRESULT SocketResourceCreator_Initiation_DebugManagerNull = 0x80421101;
// 0x80421111 differs from the packet buffer's 0x80411111 range in just one digit, so read all
// eight digits when matching a code in a trace.
inline constexpr HRESULT SocketResourceCreator_GetSocketBufferObj_CreateNewSocketBufferObjectFail =
    0x80421111;
// GetSocketContainerObj takes 0x8042112x, one step above GetSocketBufferObj's 0x8042111x.
inline constexpr HRESULT SocketResourceCreator_GetSocketContainerObj_CreateNewSocketContainerObjectFail =
    0x80421121;

// Server (VX_SocketServer).
inline constexpr HRESULT SocketServer_Initiation_DebugManagerNull = 0x80495011;
// Server codes use 0x80495xxx: Initiation 01x, SetMaxCompletionThread 05x, Listen 10x, PostAccept
// 15x and HandleIoAccept 30x.
inline constexpr HRESULT SocketServer_SetMaxCompletionThread_MustMoreThanMaxProcessors = 0x80495052;
inline constexpr HRESULT SocketServer_Listen_NoInitiation = 0x80495101;
// CreateIoCompletionPortFail exists twice, once for Listen (0x80495102) and once for
// HandleIoAccept (0x80495304), so the code shows which step failed.
inline constexpr HRESULT SocketServer_Listen_CreateIoCompletionPortFail = 0x80495102;
inline constexpr HRESULT SocketServer_Listen_CreateCompletionThreadFail = 0x80495103;
inline constexpr HRESULT SocketServer_PostAccept_GetSocketBufferObjFail = 0x80495151;
inline constexpr HRESULT SocketServer_PostAccept_PostPendingAcceptFail = 0x80495152;
// HandleIoAccept's four codes run 01 to 04 within 0x804953xx.
inline constexpr HRESULT SocketServer_HandleIoAccept_SocketContainerObjNull = 0x80495301;
inline constexpr HRESULT SocketServer_HandleIoAccept_NewSocketNetworkAgentFail = 0x80495302;
inline constexpr HRESULT SocketServer_HandleIoAccept_ProcessReceiveBufferFail = 0x80495303;
inline constexpr HRESULT SocketServer_HandleIoAccept_CreateIoCompletionPortFail = 0x80495304;

// Listening socket (VX_SocketListen): bind and listen failures share one range.
inline constexpr HRESULT SocketListen_Listen_PortNull = 0x80423051;
inline constexpr HRESULT SocketListen_Listen_IPInvalid = 0x80423052;
// These shared codes keep the same value whichever of the two calls failed, unlike the per-method
// codes of the socket base.
inline constexpr HRESULT SocketListen_NotInitialised = 0x80423053;            // 10093
inline constexpr HRESULT SocketListen_NetworkDown = 0x80423054;               // 10050
inline constexpr HRESULT SocketListen_Bind_AccessDenied = 0x80423055;         // 10013
inline constexpr HRESULT SocketListen_AddressInUse = 0x80423056;              // 10048
inline constexpr HRESULT SocketListen_Bind_AddressNotAvailable = 0x80423057;  // 10049
inline constexpr HRESULT SocketListen_Bind_BadAddress = 0x80423058;           // 10014
inline constexpr HRESULT SocketListen_InProgress = 0x80423059;                // 10036
inline constexpr HRESULT SocketListen_InvalidArgument = 0x8042305A;           // 10022
inline constexpr HRESULT SocketListen_NoBufferSpace = 0x8042305B;             // 10055
inline constexpr HRESULT SocketListen_NotSocket = 0x8042305C;                 // 10038
// Bind and listen each have their own catch-all, 0x8042305D and 0x80423061.
inline constexpr HRESULT SocketListen_Bind_Fail = 0x8042305D;                 // any other
// The Listen-only codes follow after Bind_Fail, from 0x8042305E to 0x80423061.
inline constexpr HRESULT SocketListen_Listen_AlreadyConnected = 0x8042305E;   // 10056
inline constexpr HRESULT SocketListen_Listen_TooManySockets = 0x8042305F;     // 10024
inline constexpr HRESULT SocketListen_Listen_NotSupported = 0x80423060;       // 10045
inline constexpr HRESULT SocketListen_Listen_Fail = 0x80423061;               // any other

// Accept object (VX_SocketAccept).
inline constexpr HRESULT SocketAccept_Initiation_SocketContainerObjNull = 0x80424051;
// Accept codes use 0x80424xxx: Initiation 05x and PostPendingAccept 10x.
inline constexpr HRESULT SocketAccept_Initiation_AcceptExNotFound = 0x80424052;
inline constexpr HRESULT SocketAccept_Initiation_GetAcceptExSockaddrsNotFound = 0x80424053;
inline constexpr HRESULT SocketAccept_Initiation_DebugManagerNull = 0x80424054;
inline constexpr HRESULT SocketAccept_PostPendingAccept_SocketBufferObjNull = 0x80424101;
// AcceptExFail is 0x80424102, numbered right after the null-buffer check of the same method.
inline constexpr HRESULT SocketAccept_PostPendingAccept_AcceptExFail = 0x80424102;

// Queues of the server (VX_SocketNetworkAgentQueue, VX_SocketPendingAcceptQueue).
inline constexpr HRESULT SocketNetworkAgentQueue_Add_SocketNetworkAgentObjNull = 0x80444011;
// The agent queue codes use 0x80444xxx, with one 0x10 step per method: Add 1x, Remove 2x, GetAt 3x
// and RemoveAt 4x.
inline constexpr HRESULT SocketNetworkAgentQueue_Remove_SocketNetworkAgentObjNull = 0x80444021;
// Remove distinguishes a null agent (21) from one that is not in the queue (22).
inline constexpr HRESULT SocketNetworkAgentQueue_Remove_NotQueued = 0x80444022;
// GetAt and RemoveAt have separate out-of-range codes, so a trace tells a read from a removal.
inline constexpr HRESULT SocketNetworkAgentQueue_GetAt_IndexOutOfRange = 0x80444031;
inline constexpr HRESULT SocketNetworkAgentQueue_RemoveAt_IndexOutOfRange = 0x80444041;
// The pending-accept queue uses 0x804214xx, next to the resource creator's 0x804211xx, not the
// agent queue's 0x80444xxx.
inline constexpr HRESULT SocketPendingAcceptQueue_Add_SocketBufferObjNull = 0x80421411;
inline constexpr HRESULT SocketPendingAcceptQueue_Remove_SocketBufferObjNull = 0x80421421;
// NotQueued repeats the Remove pattern of the agent queue: 1 for a null object and 2 for one not
// queued.
inline constexpr HRESULT SocketPendingAcceptQueue_Remove_NotQueued = 0x80421422;

}  // namespace VexNamespace
