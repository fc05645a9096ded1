/*
 * Table-driven checks of ParseMessage and ChooseListenAddress. ParseMessage takes a player name in
 * brackets and a body from received text. ChooseListenAddress picks a listen address from a
 * configured one, the host's own addresses and the interface addresses. Parse wraps ParseMessage
 * so that each case compares just an ok flag and two strings. Its optional length lets a case end
 * the text before the end of the string.
 */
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

// `udp`: the text is a datagram (its line end is dropped).
Parsed Parse(const std::string& text, bool udp, std::size_t length = std::string::npos) {
    PlayerMessage message;
    // npos means the whole string. A smaller length marks the end of a fixed-size field, so bytes
    // after it must never be read.
    bool ok = ParseMessage(text.data(), length == std::string::npos ? text.size() : length, udp, message);
    // On a failed parse both strings are reported empty, so no case depends on what ParseMessage
    // leaves in the message.
    return {ok, ok ? message.szPlayer : "", ok ? message.szBody : ""};
}

}  // namespace

TEST(ParseMessage, SplitsPlayerAndBodyAndDropsOnlyADatagramsLineEnd) {
    struct Case {
        std::string text;
        bool udp;
        Parsed expected;
    } cases[] = {
        {"<134>Dec 13 10:00:00 host [P0042] BILLING: /media/a.mpg;15\n",
         true,
         {true, "P0042", "BILLING: /media/a.mpg;15"}},
        // A datagram without a line end (a syslog client that sends none) keeps every character.
        {"[LOBBY01] BILLING: spot1.mpg;15", true, {true, "LOBBY01", "BILLING: spot1.mpg;15"}},
        {"[P1] abc\r\n", true, {true, "P1", "abc"}},
        {"[P1] abc\r", true, {true, "P1", "abc"}},
        {"[P1] abc\n\n", true, {true, "P1", "abc "}},  // one line end only; the other becomes a blank
        {"[P1] abc\n", false, {true, "P1", "abc "}},    // a packet's text keeps its length
        {"[P1] abc", false, {true, "P1", "abc"}},
        // Line breaks inside a body would forge lines in the player's files.
        {"[P1] BILLING: a.mpg;5\r\n09:00:00 10.0.0.9 BILLING: forged.mpg;999\n",
         true,
         {true, "P1", "BILLING: a.mpg;5  09:00:00 10.0.0.9 BILLING: forged.mpg;999"}},
        {"[P1]xyz body text", false, {true, "P1", "body text"}},  // first blank after "]", wherever it is
        {"[P1]  two blanks", false, {true, "P1", " two blanks"}},
        {"[P1] ", true, {true, "P1", ""}},
        {"[P1] \n", true, {true, "P1", ""}},
        {"pre [a[b] x] y", false, {true, "a[b", "x] y"}},
        {"[] x", false, {false, "", ""}},  // no name: it would make a hidden ".txt"
        {"[P1]no-blank", false, {false, "", ""}},
        {"no brackets at all", false, {false, "", ""}},
        {"[P1 body", false, {false, "", ""}},
        {"x] [P1] body", false, {false, "", ""}},  // "]" before "["
        {"[../../etc/x] body", false, {false, "", ""}},
        {"[P\r\n1] body", false, {false, "", ""}},
        {"[P\t1] body", false, {false, "", ""}},
    };
    for (const Case& c : cases) {
        Parsed got = Parse(c.text, c.udp);
        // Streaming the input text after each expectation names the failing case in the test
        // output.
        EXPECT_EQ(got.ok, c.expected.ok) << c.text;
        EXPECT_EQ(got.player, c.expected.player) << c.text;
        EXPECT_EQ(got.body, c.expected.body) << c.text;
    }
}

TEST(ParseMessage, PlayerNamesOf32OrMoreAreRejectedNotCut) {
    // A name of 31 characters is the longest one kept. At 32 or more the whole message is refused
    // instead of the name being shortened.
    EXPECT_EQ(Parse("[" + std::string(31, 'N') + "] b", true).player, std::string(31, 'N'));
    EXPECT_FALSE(Parse("[" + std::string(32, 'N') + "] b", true).ok);
    EXPECT_FALSE(Parse("[" + std::string(500, 'N') + "] b", true).ok);
}

TEST(ParseMessage, BodiesAreCutAt511) {
    EXPECT_EQ(Parse("[P] " + std::string(511, 'b'), true).body, std::string(511, 'b'));
    // A body longer than 511 characters is cut to 511, even when a datagram's line end lies beyond
    // the cut.
    EXPECT_EQ(Parse("[P] " + std::string(512, 'b'), true).body, std::string(511, 'b'));
    EXPECT_EQ(Parse("[P] " + std::string(2000, 'b'), true).body, std::string(511, 'b'));
    EXPECT_EQ(Parse("[P] " + std::string(2000, 'b') + "\n", true).body, std::string(511, 'b'));
}

TEST(ParseMessage, TextEndsAtTheFirstZeroByteOrAtItsLength) {
    // A zero byte ends the text, so the body stops before it. In the second call the zero comes
    // before "]", the name is never closed, and the parse fails.
    EXPECT_EQ(Parse(std::string("[P] ab\0cd", 9), true).body, "ab");
    EXPECT_FALSE(Parse(std::string("[P\0] ab", 7), true).ok);
    // No zero byte within the given length: the text is exactly that long, nothing beyond is read.
    std::string field = "[P] " + std::string(252, 'z') + "BEYOND";
    // A length of 256 covers "[P] " plus 252 letters, so "BEYOND" lies outside the text and must
    // not reach the body.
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
        // A configured address is taken as given, and the flag stays false even for 127.0.0.1.
        // Otherwise the first non-loopback host address wins, then the first non-loopback
        // interface address. If every address is loopback, the first host address is used (or the
        // first interface address when there are no host addresses), and bLoopbackOnly is set.
        ListenAddressChoice got = ChooseListenAddress(c.configured, c.host, c.interfaces);
        EXPECT_EQ(got.sAddress, c.expected.sAddress);
        // Streaming the chosen address identifies the case when only the flag differs.
        EXPECT_EQ(got.bLoopbackOnly, c.expected.bLoopbackOnly) << got.sAddress;
    }
}
