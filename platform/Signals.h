// Public: the process's stop signals.
#pragma once

namespace platform {

/// Makes SIGINT and SIGTERM only record that a stop was asked for (StopRequested), and ignores SIGPIPE so
/// that a write to a closed socket is an error code rather than the end of the process. Call once from the
/// main thread at start.
bool InstallStopSignalHandlers();

/// True once SIGINT or SIGTERM arrived. Cheap enough to read on every pass of a polling loop.
bool StopRequested();

/// The signal number that asked for the stop, 0 before.
int StopSignal();

/// A descriptor that becomes readable (and stays so) once a stop was asked for, so that a thread blocked
/// in poll() wakes up for it; -1 before InstallStopSignalHandlers (poll() ignores it then).
int StopDescriptor();

}  // namespace platform
