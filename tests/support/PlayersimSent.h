// Internal: what playersim reports having sent, summed per content file, for end-to-end tests that
// compare a report's figures with it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace test_support {

struct Sums {
    long long plays = 0, seconds = 0;
    bool operator==(const Sums&) const = default;
};

/// Adds playersim's "content <file> plays N duration D" lines to `sent`, by file name without folders.
inline void AddSent(const std::string& report, std::map<std::string, Sums>& sent) {
    std::stringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        char name[256];
        long long plays = 0, seconds = 0;
        if (std::sscanf(line.c_str(), "content %255s plays %lld duration %lld", name, &plays, &seconds) ==
            3) {
            Sums& sums = sent[std::filesystem::path(name).filename().string()];
            sums.plays += plays;
            sums.seconds += seconds;
        }
    }
}

}  // namespace test_support
