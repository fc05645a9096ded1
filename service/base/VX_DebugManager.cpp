/*
 * Reads the [Trace] section of Debug.ini, opens the trace file it names, and publishes the manager
 * through an atomic pointer so that the free TraceMessage can reach it from any thread. Both
 * TraceMessage forms end in Write, which takes the lock and applies a per-format rate limit before
 * printing. The destructor withdraws the pointer only if it still names this manager, then closes
 * the file.
 */
#include "service/base/VX_DebugManager.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <fstream>
#include <strings.h>

namespace VexNamespace {

namespace {

// The manager whose trace is on, or null; read on every trace call from every thread.
std::atomic<VX_DebugManager*> g_pTracing{nullptr};

// Returns an empty string when the text is all whitespace; otherwise it returns the span from the
// first to the last non-whitespace character.
std::string Trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

struct TraceSettings {
    bool enabled = false;
    std::string file = "pexwell-trace.log";
};

// A missing file gives the defaults, with the trace off, because getline fails at once on an
// unopened stream. Section names and keys compare without case. Only a value of exactly "1"
// switches the trace on, an empty File keeps the default name, and a later duplicate key overrides
// an earlier one.
TraceSettings ReadSettings(const std::string& path) {
    TraceSettings settings;
    std::ifstream in(path);
    std::string line;
    bool inTrace = false;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        // front() and back() are safe here because empty lines were skipped above.
        if (line.front() == '[' && line.back() == ']') {
            inTrace = strcasecmp(Trim(line.substr(1, line.size() - 2)).c_str(), "Trace") == 0;
            continue;
        }
        std::size_t eq = line.find('=');
        if (!inTrace || eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (strcasecmp(key.c_str(), "Enabled") == 0) settings.enabled = value == "1";
        if (strcasecmp(key.c_str(), "File") == 0 && !value.empty()) settings.file = value;
    }
    return settings;
}

}  // namespace

VX_DebugManager::~VX_DebugManager() {
    VX_DebugManager* self = this;
    // Clears the global only while it still points here, so destroying a manager that never
    // installed itself leaves another manager's trace in place.
    g_pTracing.compare_exchange_strong(self, nullptr);
    if (m_pFile) std::fclose(m_pFile);
}

HRESULT VX_DebugManager::Initiation(const char* folder) {
    m_sConfigPath = std::string(folder ? folder : "") + "Debug.ini";
    // A configuration path longer than 259 characters leaves the trace off but still reports
    // success.
    if (m_sConfigPath.size() > 259) return S_OK;
    TraceSettings settings = ReadSettings(m_sConfigPath);
    // Once a file is open, a later Initiation keeps that first file.
    if (!settings.enabled || m_pFile) return S_OK;
    std::string path = settings.file.front() == '/' ? settings.file : std::string(folder) + settings.file;
    // Opens in binary append mode, so the texts' own \r\n line ends are written unchanged and
    // earlier runs are kept.
    m_pFile = std::fopen(path.c_str(), "ab");
    // Published only after the file opened, so the free TraceMessage never reaches a manager
    // without a file.
    if (m_pFile) g_pTracing.store(this);
    return S_OK;
}

void VX_DebugManager::Write(const char* format, va_list args) {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!m_pFile) return;
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count();
    // Keyed by the format pointer, not its text, so each call site's literal gets its own window.
    Window& window = m_Windows[format];
    // A window restarts when nothing has been written in it yet or kWindowSeconds have passed. For
    // example, 20 lines go out at 0 s, a line at 3 s is counted, and a line at 10.5 s opens a new
    // window and first prints the count of 1.
    if (window.written == 0 || nowMs - window.startMs >= kWindowSeconds * 1000) {
        window.startMs = nowMs;
        window.written = 0;
    }
    if (window.written >= kLinesPerWindow) {
        ++window.suppressed;
        return;
    }
    ++window.written;
    if (window.suppressed > 0) {
        std::fprintf(m_pFile, "(%u similar trace lines suppressed)\r\n", window.suppressed);
        window.suppressed = 0;
    }
    std::vfprintf(m_pFile, format, args);
    std::fflush(m_pFile);
}

void VX_DebugManager::TraceMessage(const char* format, ...) {
    // An early exit without the lock; Write checks the file again under the lock.
    if (!m_pFile) return;
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

void TraceMessage(const char* format, ...) {
    VX_DebugManager* manager = g_pTracing.load(std::memory_order_acquire);
    if (!manager) return;
    va_list args;
    va_start(args, format);
    manager->Write(format, args);
    va_end(args);
}

}  // namespace VexNamespace
