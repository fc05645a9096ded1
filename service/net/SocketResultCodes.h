// Public: result codes of the socket buffers, packet framing and socket start-up checks.
#pragma once

#include "service/base/HResult.h"

namespace VexNamespace {

// Socket I/O buffers (VX_SocketBuffer).
inline constexpr HRESULT SocketBuffer_CreateBuffer_BufferSizeTooLarge =
    0x80411001;  // more than 0x400000 bytes
// Every code is an unsigned 32-bit HRESULT, so literals above 0x7FFFFFFF fit without a sign
// change. Within a family, each method takes its own 0x10 step: 0x8041100x for CreateBuffer,
// 0x8041101x for SetBufferUseLength and 0x8041104x for AddData.
inline constexpr HRESULT SocketBuffer_CreateBuffer_NewBufferFail = 0x80411002;
// Both SetBufferUseLength codes share 0x8041101x, so the last digit alone tells the two failures
// apart in a trace.
inline constexpr HRESULT SocketBuffer_SetBufferUseLength_YouMustCreateBuffer = 0x80411011;
inline constexpr HRESULT SocketBuffer_SetBufferUseLength_UseLengthOverflow = 0x80411012;
// The AddData pair repeats the CreateBuffer pattern one step higher, in 0x8041104x.
inline constexpr HRESULT SocketBuffer_AddData_NotCreateBuffer = 0x80411041;
inline constexpr HRESULT SocketBuffer_AddData_NotEnoughSurplusBufferSize = 0x80411042;

// Framed packets (VX_SocketPacketBuffer).
inline constexpr HRESULT SocketPacketBuffer_CreateBuffer_PacketSizeTooLarge =
    0x80411101;  // header + data >= 0x80000
// The packet buffer codes sit exactly 0x100 above the plain buffer codes: 0x80411101 against
// 0x80411001.
inline constexpr HRESULT SocketPacketBuffer_CreateBuffer_NewBufferFail = 0x80411102;
inline constexpr HRESULT SocketPacketBuffer_AddData_NotCreateBuffer = 0x80411131;
inline constexpr HRESULT SocketPacketBuffer_AddData_NotEnoughSurplusBufferSize = 0x80411132;
// The "fewer than 8 bytes" limit of LengthTooSmall is kPacketHeaderSize from SocketPacketFrame.h.
inline constexpr HRESULT SocketPacketBuffer_GetPacketBufferHead_NoBuffer = 0x80411141;
inline constexpr HRESULT SocketPacketBuffer_GetPacketBufferHead_LengthTooSmall =
    0x80411142;  // fewer than 8 bytes

// Buffers in flight (VX_SocketBufferManager).
inline constexpr HRESULT SocketBufferManager_PushPendingResource_SocketBufferObjNull = 0x80421231;
// The buffer manager and packet manager use the 0x8042xxxx prefix, not the 0x8041xxxx prefix of
// the buffers and packets above.
inline constexpr HRESULT SocketBufferManager_RemovePendingResource_SocketBufferObjNull = 0x80421241;
inline constexpr HRESULT SocketBufferManager_RemovePendingResource_NotPending = 0x80421242;

// Reassembly and local packets (VX_SocketPacketManager).
inline constexpr HRESULT SocketPacketManager_ProcessReceiveBuffer_ReceiveBufferObjNull = 0x80421312;
// The three ProcessReceiveBuffer codes differ only in the last digit (2, 3, 4), all within
// 0x8042131x.
inline constexpr HRESULT SocketPacketManager_ProcessReceiveBuffer_DataNull = 0x80421313;
inline constexpr HRESULT SocketPacketManager_ProcessReceiveBuffer_DataSizeZero = 0x80421314;
// CreateUserPacket and Initiation each take their own 0x10 step after ProcessReceiveBuffer:
// 0x8042132x and 0x8042133x.
inline constexpr HRESULT SocketPacketManager_CreateUserPacket_PacketBufferFlagInvalid = 0x80421321;
inline constexpr HRESULT SocketPacketManager_Initiation_DebugManagerNull = 0x80421331;

// Socket start-up and host look-up (VX_SocketBase); the Winsock error each one stands for is in brackets.
inline constexpr HRESULT SocketBase_StartupSocket_NetworkCommunicationNotReady = 0x80410011;     // 10091
// The same Winsock error maps to a different code in each method, so the code shows which call
// failed. For example, 10036 is 0x80410013 in StartupSocket, 0x80410053 in TestProtocol,
// 0x80410114 in GetHostName and 0x80410214 in GetHostByName.
inline constexpr HRESULT SocketBase_StartupSocket_VersionNotSupport = 0x80410012;                // 10092
inline constexpr HRESULT SocketBase_StartupSocket_OperationNowInProgress = 0x80410013;           // 10036
inline constexpr HRESULT SocketBase_StartupSocket_ImplementationHasBeenReached = 0x80410014;     // 10067
inline constexpr HRESULT SocketBase_StartupSocket_WSADATAIsNotAValidPointer = 0x80410015;        // 10014
// The "any other" codes catch every Winsock error without a code of its own in that method.
inline constexpr HRESULT SocketBase_StartupSocket_WSAStartupFail = 0x80410016;                   // any other
// This code has no Winsock error behind it: the bracketed note records a version check rather than
// an error number.
inline constexpr HRESULT SocketBase_StartupSocket_NotSupportTheExactVersionWeWant = 0x80410017;  // not 2.2
// TestProtocol codes run in 0x8041005x, after the 0x8041001x start-up codes.
inline constexpr HRESULT SocketBase_TestProtocol_NotUseStartupSocketFunction = 0x80410051;       // 10093
inline constexpr HRESULT SocketBase_TestProtocol_NetworkSubsystemFailed = 0x80410052;            // 10050
inline constexpr HRESULT SocketBase_TestProtocol_OperationNowInProgress = 0x80410053;            // 10036
inline constexpr HRESULT SocketBase_TestProtocol_ParametersInvalid = 0x80410054;                 // 10022
// mallocFail, NotFindRequiredProtocol and WSAEnumProtocolsFail carry no Winsock number, so their
// meaning comes from the bracketed notes alone.
inline constexpr HRESULT SocketBase_TestProtocol_mallocFail = 0x80410055;
inline constexpr HRESULT SocketBase_TestProtocol_NotFindRequiredProtocol = 0x80410056;    // no TCP entry
inline constexpr HRESULT SocketBase_TestProtocol_WSADATAIsNotAValidPointer = 0x80410057;  // 10014
inline constexpr HRESULT SocketBase_TestProtocol_WSAEnumProtocolsFail = 0x80410058;       // size query
// GetHostName takes 0x8041011x and GetHostByName takes 0x8041021x, each with its own "any other"
// code at 5.
inline constexpr HRESULT SocketBase_GetHostName_HostNameInvalid = 0x80410111;             // 10014
inline constexpr HRESULT SocketBase_GetHostName_MustCallWSAStartup = 0x80410112;          // 10093
inline constexpr HRESULT SocketBase_GetHostName_NetworkIsDown = 0x80410113;               // 10050
inline constexpr HRESULT SocketBase_GetHostName_OperationNowInProgress = 0x80410114;      // 10036
inline constexpr HRESULT SocketBase_GetHostName_gethostnameFail = 0x80410115;             // any other
// GetHostByName lists the same four Winsock errors as GetHostName in a different order, so compare
// the codes themselves rather than their positions.
inline constexpr HRESULT SocketBase_GetHostByName_MustCallWSAStartup = 0x80410211;        // 10093
inline constexpr HRESULT SocketBase_GetHostByName_HostNameInvalid = 0x80410212;           // 10014
inline constexpr HRESULT SocketBase_GetHostByName_NetworkIsDown = 0x80410213;             // 10050
inline constexpr HRESULT SocketBase_GetHostByName_OperationNowInProgress = 0x80410214;    // 10036
inline constexpr HRESULT SocketBase_GetHostByName_gethostbynameFail = 0x80410215;         // any other

}  // namespace VexNamespace
