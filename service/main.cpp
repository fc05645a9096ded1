// Pexwell, the player log collection service: entry point and main loop.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "platform/Signals.h"
#include "service/VX_LogServer.h"
#include "service/base/GetModuleFolder.h"
#include "service/base/VX_DebugManager.h"
#include "service/base/VX_Timer.h"

using namespace VexNamespace;

namespace {

// Typed HRESULT so that throwing them matches the catch (HRESULT) handler below, which traces the
// value.
constexpr HRESULT kDebugManagerInitiationFailed = 1001;
constexpr HRESULT kLogServerInitiationFailed = 1002;
// In the home folder, so that one tree has one service whatever the runtime folder of each.
constexpr const char* kInstanceLockFile = "Vex_Pexwell.lock";

void PrintUsage() {
    std::printf(
        "Usage: pexwell [TCP-PORT [MESSAGE-MAX]]\n"
        "       pexwell --help | --version\n"
        "\n"
        "Pexwell collects the play and status messages of media players (UDP datagrams and framed TCP\n"
        "packets) into a tree of per-day, per-player log files.\n"
        "\n"
        "  TCP-PORT     TCP port for players (1..65535, default %d)\n"
        "  MESSAGE-MAX  messages each record writer buffers before writing them out (1..50000);\n"
        "               -1 or absent: the value stored in the registry, else 1\n"
        "\n"
        "Environment:\n"
        "  PEXWELL_HOME                 folder of the log tree (log/, billing/, content_update/), Debug.ini\n"
        "                               and the instance lock; default: the executable's folder\n"
        "  PEXWELL_LISTEN_ADDRESS       IPv4 address for TCP and UDP; default: the first non-loopback\n"
        "                               address (UDP then listens on all addresses)\n"
        "  PEXWELL_UDP_PORT             UDP port (default %u)\n"
        "  PEXWELL_MAX_PLAYERS_PER_DAY  distinct player names taken per day (default %d)\n"
        "  NORVALE_REGISTRY_ROOT        root of the registry folders (default /var/lib/norvale/registry)\n"
        "\n"
        "The tree goes to <home>/log/<day>/<player>.txt and LAST_VISIT.TXT, <home>/billing/<day>/ and\n"
        "<home>/content_update/<day>/ with their SUMMARY.TXT. SIGTERM or SIGINT writes out everything\n"
        "buffered and exits.\n",
        kDefaultTcpPort, static_cast<unsigned>(kDefaultUdpPort), kDefaultMaxPlayersPerDay);
}

int RunService(int argc, char** argv) {
    // Console lines must reach a pipe (a supervisor, a test) as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::InstallStopSignalHandlers();

    // Another service on this tree is no failure (exit 0); a lock that cannot be taken at all (no home
    // folder, no rights) is, so that a supervisor tries again.
    char szHome[kModuleFolderSize] = {};
    // The result is ignored. On failure the zeroed buffer stays empty, so the lock path below
    // becomes the bare lock file name.
    GetModuleFolder(szHome);
    platform::NamedMutex instance;
    switch (instance.CreateAt(std::string(szHome) + kInstanceLockFile)) {
        case platform::NamedMutex::Result::Created:
            break;
        case platform::NamedMutex::Result::AlreadyExists:
            platform::ShowMessageBox("Another instance of pexwell is running.");
            return 0;
        case platform::NamedMutex::Result::Failed:
            std::fprintf(stderr, "pexwell: cannot lock the home folder %s (%s%s): %s\n", szHome, szHome,
                         kInstanceLockFile, std::strerror(errno));
            return 1;
    }

    // atoi returns 0 for text that is not a number, and the range check below then replaces it
    // with the default.
    int nPort = argc > 1 ? std::atoi(argv[1]) : kDefaultTcpPort;
    std::printf("TCP port number : %d\n", nPort);
    // Any value other than -1 goes to Initiation unchanged; the 1..50000 range from the usage text
    // is not checked here.
    int nMessageMax = argc > 2 ? std::atoi(argv[2]) : -1;
    if (nMessageMax != -1)
        std::printf("Message buffer max count : %d\n", nMessageMax);
    else
        std::printf("Message buffer max count : using old setting or 1\n");
    // For example, 70000 or 0 prints the notice and falls back to kDefaultTcpPort.
    if (nPort < 1 || nPort > 65535) {
        std::printf("The value of port must be between 1 and 65535.\n");
        std::printf("TCP default port number : %d\n", kDefaultTcpPort);
        nPort = kDefaultTcpPort;
    }

    // Declared outside the try, so both objects survive a throw and are released only after the
    // End trace.
    std::unique_ptr<VX_DebugManager> pDebugManager;
    std::unique_ptr<VX_LogServer> pLogServer;
    try {
        pDebugManager = std::make_unique<VX_DebugManager>();
        if (pDebugManager->Initiation(szHome) != S_OK)
            throw kDebugManagerInitiationFailed;
        // Appears only when Initiation installed the manager as the process's trace; otherwise it
        // costs one atomic load.
        TraceMessage("\r\n===== Pexwell Start =====\r\n");

        pLogServer = std::make_unique<VX_LogServer>();
        if (pLogServer->Initiation(pDebugManager.get(), nPort, nMessageMax) != S_OK)
            throw kLogServerInitiationFailed;
        pLogServer->StartNetwork();

        // If the network did not start, the loop is skipped and the service goes straight to the
        // End trace and exits 0.
        if (pLogServer->IsNetworkRunning()) {
            TraceMessage("Pexwell network started, listening on %s port %d.\r\n",
                         pLogServer->GetHostIP().c_str(), nPort);
            VX_Timer timer;
            timer.Start();
            // Seconds since the loop began, passed whole to each IdleUpdate: after three passes of
            // 0.5 s it is 1.5.
            double fAccumulated = 0;
            // Runs until SIGINT or SIGTERM; then everything accepted is written out before the exit.
            while (!platform::StopRequested()) {
                fAccumulated += timer.GetDelta();
                // A failure is traced and the loop carries on; only a stop signal ends it.
                HRESULT hr = pLogServer->IdleUpdate(fAccumulated);
                if (hr != S_OK)
                    TraceMessage("g_pLogServerObj->IdleUpdate( %f ) Fail. HRESULT:0x%x\r\n", fAccumulated,
                                 hr);
            }
            TraceMessage("Pexwell stops on signal %d.\r\n", platform::StopSignal());
            pLogServer->Shutdown();
        }
    } catch (const std::exception& e) {
        // %.255s caps the exception text at 255 characters.
        TraceMessage("catch( CException* e ). GetErrorMessage: %.255s\r\n", e.what());
    } catch (HRESULT hr) {
        TraceMessage("catch( HRESULT hr ). hr=0x%x\r\n", hr);
    } catch (...) {
    }

    // Every path out of the try block, including caught exceptions, reaches this point and returns
    // 0.
    TraceMessage("\r\n===== Pexwell End =====\r\n");
    // The server is released before the debug manager, whose pointer it was given in Initiation.
    pLogServer.reset();
    pDebugManager.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --help, -h and --version are recognised only as the first argument, and they are handled
    // before the instance lock is taken.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("pexwell %s\n", PEXWELL_VERSION);
        return 0;
    }
    return RunService(argc, argv);
}
