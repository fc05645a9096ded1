/*
 * Copies the home folder that platform::ProgramHome gives for PEXWELL_HOME into the caller's
 * fixed-size buffer.
 */
#include "service/base/GetModuleFolder.h"

#include <cstring>
#include <string>

#include "platform/ExecutablePath.h"

namespace VexNamespace {

HRESULT GetModuleFolder(char* folder) {
    if (!folder) return E_MODULE_FOLDER_NO_BUFFER;
    std::string home = platform::ProgramHome("PEXWELL_HOME");
    // Uses >= because the terminating NUL needs a byte too: a 260-character folder would need 261
    // bytes.
    if (home.size() >= static_cast<std::size_t>(kModuleFolderSize)) return E_MODULE_FOLDER_TOO_LONG;
    std::memcpy(folder, home.c_str(), home.size() + 1);
    return S_OK;
}

}  // namespace VexNamespace
