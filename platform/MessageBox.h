// Public: message boxes of the console programs.
#pragma once

namespace platform {

/// A console program has no window: the text goes to standard error, followed by a line end.
void ShowMessageBox(const char* text);

}  // namespace platform
