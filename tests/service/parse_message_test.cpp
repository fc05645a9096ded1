#include <gtest/gtest.h>

#include <string>

#include "service/ListenAddress.h"
#include "service/PlayerMessage.h"

using namespace VexNamespace;

namespace {

struct Parsed {
    bool ok;
    std::string player;
    std::string body;
};

Parsed Parse(const std::string& text, bool keepLast, std::size_t length = std::string::npos) {
    PlayerMessage message;
    bool ok =
        ParseMessage(text.data(), length == std::string::npos ? text.size() : length, keepLast, message);
    return {ok, ok ? message.szPlayer : "", ok ? message.szBody : ""};
}

}  // namespace

TEST(ParseMessage, SplitsPlayerAndBodyAndDropsTheLastCharacterOnlyWhenAsked) {
    struct Case {
        std::string text;
        bool keepLast;
        Parsed expected;
    } cases[] = {
        {"<134>Dec 13 10:00:00 host [P0042] BILLING: /media/a.mpg;15\n",
         false,
         {true, "P0042", "BILLING: /media/a.mpg;15"}},
        {"[P1] abc", false, {true, "P1", "ab"}},
        {"[P1] abc", true, {true, "P1", "abc"}},
        {"[P1]xyz body text", true, {true, "P1", "body text"}},  // first blank after "]", wherever it is
        {"[P1]  two blanks", true, {true, "P1", " two blanks"}},
        {"[P1] ", false, {true, "P1", ""}},
        {"[] x", true, {true, "", "x"}},
        {"pre [a[b] x] y", true, {true, "a[b", "x] y"}},
        {"[P1]no-blank", true, {false, "", ""}},
        {"no brackets at all", true, {false, "", ""}},
        {"[P1 body", true, {false, "", ""}},
        {"x] [P1] body", true, {false, "", ""}},  // "]" before "["
        {"[../../etc/x] body", true, {false, "", ""}},
        {"[P\r\n1] body", true, {false, "", ""}},
        {"[P\t1] body", true, {false, "", ""}},
    };
    for (const Case& c : cases) {
        Parsed got = Parse(c.text, c.keepLast);
        EXPECT_EQ(got.ok, c.expected.ok) << c.text;
        EXPECT_EQ(got.player, c.expected.player) << c.text;
        EXPECT_EQ(got.body, c.expected.body) << c.text;
    }
}

TEST(ParseMessage, PlayerNamesOf32OrMoreAreRejectedNotCut) {
    EXPECT_EQ(Parse("[" + std::string(31, 'N') + "] b", true).player, std::string(31, 'N'));
    EXPECT_FALSE(Parse("[" + std::string(32, 'N') + "] b", true).ok);
    EXPECT_FALSE(Parse("[" + std::string(500, 'N') + "] b", true).ok);
}

TEST(ParseMessage, BodiesAreCutAt511) {
    EXPECT_EQ(Parse("[P] " + std::string(511, 'b'), true).body, std::string(511, 'b'));
    EXPECT_EQ(Parse("[P] " + std::string(512, 'b'), true).body, std::string(511, 'b'));
    EXPECT_EQ(Parse("[P] " + std::string(2000, 'b'), true).body, std::string(511, 'b'));
    EXPECT_EQ(Parse("[P] " + std::string(2000, 'b'), false).body, std::string(510, 'b'));
}

TEST(ParseMessage, TextEndsAtTheFirstZeroByteOrAtItsLength) {
    EXPECT_EQ(Parse(std::string("[P] ab\0cd", 9), true).body, "ab");
    EXPECT_FALSE(Parse(std::string("[P\0] ab", 7), true).ok);
    // No zero byte within the given length: the text is exactly that long, nothing beyond is read.
    std::string field = "[P] " + std::string(252, 'z') + "BEYOND";
    EXPECT_EQ(Parse(field, true, 256).body, std::string(252, 'z'));
}

TEST(ChooseListenAddress, SkipsEveryLoopbackAddressAndFallsBackToInterfaces) {
    struct Case {
        std::string configured;
        std::vector<std::string> host, interfaces;
        ListenAddressChoice expected;
    } cases[] = {
        {"", {"192.168.1.5"}, {"127.0.0.1", "10.0.0.2"}, {"192.168.1.5", false}},
        {"", {"127.0.1.1"}, {"127.0.0.1", "10.0.0.2", "10.0.0.3"}, {"10.0.0.2", false}},
        {"", {"127.0.1.1", "192.168.1.5"}, {"10.0.0.2"}, {"192.168.1.5", false}},
        {"", {}, {"127.0.0.1", "10.0.0.2"}, {"10.0.0.2", false}},
        {"", {"127.0.1.1"}, {"127.0.0.1"}, {"127.0.1.1", true}},
        {"", {}, {"127.0.0.1"}, {"127.0.0.1", true}},
        {"127.0.0.1", {"127.0.1.1"}, {"127.0.0.1"}, {"127.0.0.1", false}},
        {"10.1.2.3", {"192.168.1.5"}, {}, {"10.1.2.3", false}},
    };
    for (const Case& c : cases) {
        ListenAddressChoice got = ChooseListenAddress(c.configured, c.host, c.interfaces);
        EXPECT_EQ(got.sAddress, c.expected.sAddress);
        EXPECT_EQ(got.bLoopbackOnly, c.expected.bLoopbackOnly) << got.sAddress;
    }
}
