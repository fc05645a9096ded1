// Public: the service's diagnostic trace.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "service/base/HResult.h"

namespace VexNamespace {

/// The trace behind TraceMessage. Off unless "Debug.ini" in the service's home folder switches it on:
///
///     [Trace]
///     Enabled=1
///     File=pexwell-trace.log     (relative to the home folder, or absolute)
///
/// The entry point creates one manager before anything else and deletes it last; Initiation makes it
/// the process's trace. Safe to call from every thread.
///
/// Repeated lines are rate-limited, so that a failure met for every message (a full or failing disk)
/// cannot fill the disk with trace: lines of one format (one place in the code) are written at most
/// kLinesPerWindow times per kWindowSeconds; the rest is counted, and the next line of that format
/// written afterwards is preceded by "(N similar trace lines suppressed)".
class VX_DebugManager {
public:
    static constexpr int kLinesPerWindow = 20;
    static constexpr int kWindowSeconds = 10;

    VX_DebugManager() = default;
    virtual ~VX_DebugManager();
    VX_DebugManager(const VX_DebugManager&) = delete;
    VX_DebugManager& operator=(const VX_DebugManager&) = delete;

    /// `folder` is the home folder with trailing separator. Reads its "Debug.ini", opens the trace file
    /// when one is switched on, and installs this manager as the process's trace. Always returns S_OK:
    /// a missing or unreadable configuration leaves the trace off.
    HRESULT Initiation(const char* folder);

    /// printf-style; the texts carry their own line ends.
    void TraceMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool IsTracing() const { return m_pFile != nullptr; }

private:
    void Write(const char* format, va_list args);

    struct Window {
        std::int64_t startMs = 0;
        int written = 0;
        unsigned suppressed = 0;
    };

    std::mutex m_Lock;  // the file and the windows
    std::FILE* m_pFile = nullptr;
    std::unordered_map<const char*, Window> m_Windows;  // per format text
    std::string m_sConfigPath;

    friend void TraceMessage(const char* format, ...);
};

/// The single trace entry point of the service. Costs one atomic load when the trace is off.
void TraceMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace VexNamespace
