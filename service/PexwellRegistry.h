// Public: the registry key through which the service and the reporting programs coordinate.
#pragma once

namespace VexNamespace {

// Under HKEY_LOCAL_MACHINE. All three values are REG_DWORD.
inline constexpr const char* kPexwellEventKey = "SOFTWARE\\Norvale\\Pexwell\\Event";
inline constexpr const char* kValueIsRunning = "IsRunning";    // 1 while a service runs and buffers lines
inline constexpr const char* kValueWriteFile = "WriteFile";    // a reader writes 1 to ask for a flush
inline constexpr const char* kValueMessageMax = "MessageMax";  // buffered messages per writer, 1..50000

inline constexpr int kMessageMaxLowest = 1;
inline constexpr int kMessageMaxHighest = 50000;

}  // namespace VexNamespace
