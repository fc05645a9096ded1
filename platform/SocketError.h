// Public: the Winsock error numbers the service reports for socket failures, and the errno mapping.
#pragma once

namespace platform {

// The numbers the service sorts socket failures by; everything else is passed on as it comes.
inline constexpr int kWsaOperationAborted = 995;  // the socket was closed with the operation pending
inline constexpr int kWsaBadAddress = 10014;
inline constexpr int kWsaInvalidArgument = 10022;
inline constexpr int kWsaTooManySockets = 10024;
inline constexpr int kWsaWouldBlock = 10035;
inline constexpr int kWsaInProgress = 10036;
inline constexpr int kWsaNotSocket = 10038;
inline constexpr int kWsaProtocolNotSupported = 10043;
inline constexpr int kWsaAddressFamilyNotSupported = 10047;
inline constexpr int kWsaAddressInUse = 10048;
inline constexpr int kWsaAddressNotAvailable = 10049;
inline constexpr int kWsaNetworkDown = 10050;
inline constexpr int kWsaConnectionAborted = 10053;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaNoBufferSpace = 10055;
inline constexpr int kWsaAlreadyConnected = 10056;
inline constexpr int kWsaNotConnected = 10057;
inline constexpr int kWsaShutdown = 10058;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaAccessDenied = 10013;
inline constexpr int kWsaHostNotFound = 11001;
inline constexpr int kWsaSystemCallFailure = 10107;  // an errno without a closer Winsock match

/// The one place where errno values become Winsock error numbers.
int ToWinsockError(int errnoValue);

/// A short English explanation of a Winsock error number, for traces.
const char* SocketErrorText(int winsockError);

/// ToWinsockError(errno) of the calling thread.
int LastSocketError();

}  // namespace platform
