// Public: where the running program lives.
#pragma once

#include <string>

namespace platform {

/// Absolute path of the running executable (/proc/self/exe); empty if it cannot be read.
std::string ExecutablePath();

/// The folder named by the environment variable `homeVariable` when it is set and not empty, otherwise the
/// executable's folder; always with a trailing "/".
std::string ProgramHome(const char* homeVariable);

}  // namespace platform
