// Public: the folder on which the service roots its log tree and its trace configuration.
#pragma once

#include "service/base/HResult.h"

namespace VexNamespace {

inline constexpr int kModuleFolderSize = 260;

inline constexpr HRESULT E_MODULE_FOLDER_NO_BUFFER = 0x80051311;
inline constexpr HRESULT E_MODULE_FOLDER_TOO_LONG = 0x80051052;

/// Writes the service's home folder, with trailing "/", into `folder` (kModuleFolderSize bytes):
/// $PEXWELL_HOME when set, else the executable's folder. Fails when `folder` is null or the
/// folder does not fit.
HRESULT GetModuleFolder(char* folder);

}  // namespace VexNamespace
