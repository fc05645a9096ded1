// Public: names the calling thread, as shown by top -H, ps -L and profilers.
#pragma once

namespace platform {

/// Names the calling thread; the kernel keeps the first 15 bytes. Failures are ignored: the name is
/// only a help for operators.
void NameThisThread(const char* name);

}  // namespace platform
