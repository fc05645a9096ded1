// Throughput of the three record writers: player messages in, log tree out.
//
//   bench_record_writers [--messages N] [--players P] [--max M] [--threads T] [--keep]
//
// Pushes N messages (default 1,000,000) from P players (200) through the log, billing and
// content-update-size writers in module order, as the intake does, from T threads (1), with message
// maximum M (1000); a third of the bodies are billing messages, one in fifty a content-update size. The
// tree goes to a temporary home folder (removed afterwards unless --keep). The last line printed is
// "<N> messages/s, peak RSS <M> MiB"; the time includes the final Flush(true) of every writer.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/LocalTime.h"
#include "service/CBillRBase.h"
#include "service/CContentUpdateSize.h"
#include "service/CRecordBase.h"

namespace fs = std::filesystem;
using namespace VexNamespace;

namespace {

struct Options {
    long messages = 1000000;
    int players = 200;
    int messageMax = 1000;
    int threads = 1;
    bool keep = false;
};

/// 06:00 local time today: 1,000,000 messages at 50 per second stay within the day.
std::int64_t MorningOfToday() {
    std::tm tm = platform::LocalTime(std::time(nullptr));
    tm.tm_hour = 6;
    tm.tm_min = tm.tm_sec = 0;
    return platform::MakeLocalTime(tm);
}

void Push(CRecordBase* const* modules, const Options& options, std::int64_t start, int thread) {
    char player[32];
    char address[24];
    char body[160];
    for (long i = thread; i < options.messages; i += options.threads) {
        int p = static_cast<int>(i % options.players);
        std::snprintf(player, sizeof player, "player-%03d", p);
        std::snprintf(address, sizeof address, "10.1.%d.%d", p / 250, p % 250 + 1);
        if (i % 3 == 0) {
            std::snprintf(body, sizeof body, "BILLING: spot_%02ld_summer;%ld", i / 7 % 40, 10 + i % 50);
        } else if (i % 50 == 1) {
            std::snprintf(body, sizeof body, "CONTENT UPDATE SIZE: package_%02ld.zip;%ld", i / 11 % 10,
                          100000 + i % 900000);
        } else {
            std::snprintf(body, sizeof body,
                          "STATUS: playing schedule %ld item %ld volume 80 temperature 41C", i / 1000 % 30,
                          i % 17);
        }
        std::int64_t time = start + i / 50;
        for (int m = 0; m < 3; ++m)
            modules[m]->Write(time, player, address, body);
    }
}

long CountLines(const fs::path& branch) {
    long lines = 0;
    for (const auto& day : fs::directory_iterator(branch)) {
        for (const auto& file : fs::directory_iterator(day.path())) {
            if (file.path().extension() != ".txt")
                continue;
            std::ifstream in(file.path(), std::ios::binary);
            std::string line;
            while (std::getline(in, line))
                ++lines;
        }
    }
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&] { return i + 1 < argc ? std::atol(argv[++i]) : 0L; };
        if (arg == "--messages")
            options.messages = next();
        else if (arg == "--players")
            options.players = static_cast<int>(next());
        else if (arg == "--max")
            options.messageMax = static_cast<int>(next());
        else if (arg == "--threads")
            options.threads = static_cast<int>(next());
        else if (arg == "--keep")
            options.keep = true;
        else {
            std::fprintf(stderr, "usage: %s [--messages N] [--players P] [--max M] [--threads T] [--keep]\n",
                         argv[0]);
            return 2;
        }
    }
    if (options.messages < 1 || options.players < 1 || options.threads < 1)
        return 2;

    std::string pattern = (fs::temp_directory_path() / "bench_record_writers.XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    fs::path home = pattern;
    ::setenv("PEXWELL_HOME", home.c_str(), 1);

    double seconds;
    {
        CRecordBase log;
        CBillRBase billing;
        CContentUpdateSize update;
        CRecordBase* const modules[3] = {&log, &billing, &update};
        for (CRecordBase* module : modules)
            module->SetMessageMax(options.messageMax);

        std::int64_t start = MorningOfToday();
        auto begin = bench::Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < options.threads; ++t)
            threads.emplace_back(Push, modules, options, start, t);
        for (auto& thread : threads)
            thread.join();
        for (CRecordBase* module : modules)
            module->Flush(true);
        seconds = bench::SecondsSince(begin);
    }

    long logLines = CountLines(home / "log");
    long billingLines = CountLines(home / "billing");
    long expectedBilling = (options.messages + 2) / 3;
    std::printf("%ld messages from %d players, %d thread(s), message maximum %d: %.2f s\n", options.messages,
                options.players, options.threads, options.messageMax, seconds);
    std::printf("log lines %ld (expected %ld), billing lines %ld (expected %ld)%s\n", logLines,
                options.messages, billingLines, expectedBilling,
                logLines == options.messages && billingLines == expectedBilling ? "" : "  MISMATCH");
    if (options.keep) {
        std::printf("tree kept in %s\n", home.c_str());
    } else {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    std::printf("%.0f messages/s, peak RSS %.1f MiB\n", options.messages / seconds,
                bench::PeakRssKiB() / 1024.0);
    return logLines == options.messages && billingLines == expectedBilling ? 0 : 1;
}
