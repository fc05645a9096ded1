/*
 * Prints the text, null as empty, on standard error and flushes.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace platform {

void ShowMessageBox(const char* text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

}  // namespace platform
