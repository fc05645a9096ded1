// Pexwell, the player log collection service: entry point and main loop.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "platform/MessageBox.h"
#include "platform/NamedMutex.h"
#include "platform/Signals.h"
#include "service/VX_LogServer.h"
#include "service/base/GetModuleFolder.h"
#include "service/base/VX_DebugManager.h"
#include "service/base/VX_Timer.h"

using namespace VexNamespace;

namespace {

constexpr HRESULT kDebugManagerInitiationFailed = 1001;
constexpr HRESULT kLogServerInitiationFailed = 1002;

}  // namespace

int main(int argc, char** argv) {
    // Console lines must reach a pipe (a supervisor, a test) as they are printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::InstallStopSignalHandlers();

    platform::NamedMutex instance;
    if (instance.Create("Vex_Pexwell") != platform::NamedMutex::Result::Created) {
        platform::ShowMessageBox("Another instance of pexwell is running.");
        return 0;
    }

    int nPort = argc > 1 ? std::atoi(argv[1]) : kDefaultTcpPort;
    std::printf("TCP port number : %d\n", nPort);
    int nMessageMax = argc > 2 ? std::atoi(argv[2]) : -1;
    if (nMessageMax != -1)
        std::printf("Message buffer max count : %d\n", nMessageMax);
    else
        std::printf("Message buffer max count : using old setting or 1\n");
    if (nPort < 1 || nPort > 65535) {
        std::printf("The value of port must be between 1 and 65535.\n");
        std::printf("TCP default port number : %d\n", kDefaultTcpPort);
        nPort = kDefaultTcpPort;
    }

    std::unique_ptr<VX_DebugManager> pDebugManager;
    std::unique_ptr<VX_LogServer> pLogServer;
    try {
        char szFolder[kModuleFolderSize] = {};
        GetModuleFolder(szFolder);
        pDebugManager = std::make_unique<VX_DebugManager>();
        if (pDebugManager->Initiation(szFolder) != S_OK)
            throw kDebugManagerInitiationFailed;
        TraceMessage("\r\n===== Pexwell Start =====\r\n");

        pLogServer = std::make_unique<VX_LogServer>();
        if (pLogServer->Initiation(pDebugManager.get(), nPort, nMessageMax) != S_OK)
            throw kLogServerInitiationFailed;
        pLogServer->StartNetwork();

        if (pLogServer->IsNetworkRunning()) {
            TraceMessage("Pexwell network started, listening on %s port %d.\r\n",
                         pLogServer->GetHostIP().c_str(), nPort);
            VX_Timer timer;
            timer.Start();
            double fAccumulated = 0;
            // Runs until SIGINT or SIGTERM; then everything accepted is written out before the exit.
            while (!platform::StopRequested()) {
                fAccumulated += timer.GetDelta();
                HRESULT hr = pLogServer->IdleUpdate(fAccumulated);
                if (hr != S_OK)
                    TraceMessage("g_pLogServerObj->IdleUpdate( %f ) Fail. HRESULT:0x%x\r\n", fAccumulated,
                                 hr);
            }
            TraceMessage("Pexwell stops on signal %d.\r\n", platform::StopSignal());
            pLogServer->Shutdown();
        }
    } catch (const std::exception& e) {
        TraceMessage("catch( CException* e ). GetErrorMessage: %.255s\r\n", e.what());
    } catch (HRESULT hr) {
        TraceMessage("catch( HRESULT hr ). hr=0x%x\r\n", hr);
    } catch (...) {
    }

    TraceMessage("\r\n===== Pexwell End =====\r\n");
    pLogServer.reset();
    pDebugManager.reset();
    return 0;
}
