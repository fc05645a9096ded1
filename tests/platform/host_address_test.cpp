#include <gtest/gtest.h>

#include "platform/HostAddress.h"

using namespace platform;

TEST(HostAddress, LoopbackIsAllOf127Slash8) {
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {{"127.0.0.1", true},       {"127.0.1.1", true}, {"127.255.255.254", true},
                 {"128.0.0.1", false},      {"10.0.0.1", false}, {"0.0.0.0", false},
                 {"localhost", false},      {"", false},         {"127.0.0", false},
                 {"126.255.255.255", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsLoopbackIPv4(c.address), c.loopback) << c.address;
}

TEST(HostAddress, LoopbackInterfaceAndLocalhostResolve) {
    auto interfaces = InterfaceIPv4Addresses();
    EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "127.0.0.1"), interfaces.end());
    auto resolved = ResolveIPv4("localhost");
    ASSERT_FALSE(resolved.empty());
    EXPECT_TRUE(IsLoopbackIPv4(resolved.front()));
    EXPECT_TRUE(ResolveIPv4("").empty());
    EXPECT_FALSE(HostName().empty());
}
