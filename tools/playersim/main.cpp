// playersim: sends real player traffic to a collection service, for checking an installation, for the
// demo, the tests and the benchmarks. It stops by itself after its count or duration.
#include "tools/playersim/Options.h"
#include "tools/playersim/TcpPlayers.h"
#include "tools/playersim/Traffic.h"
#include "tools/playersim/UdpPlayers.h"

int main(int argc, char** argv) {
    playersim::Options options;
    if (!playersim::ParseOptions(argc, argv, options))
        return 2;
    playersim::Traffic traffic(options);
    return options.transport == playersim::Transport::Udp ? playersim::RunUdp(options, traffic)
                                                          : playersim::RunTcp(options, traffic);
}
