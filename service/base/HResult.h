// Public: the service's result codes.
#pragma once

#include <cstdint>

namespace VexNamespace {

/// 32-bit result code of every service operation: 0 is success, anything else names the failure
/// (families by class, for example 0x8041xxxx for buffers and packets, 0x8F25xxxx for the log server).
using HRESULT = std::uint32_t;

inline constexpr HRESULT S_OK = 0;

}  // namespace VexNamespace
