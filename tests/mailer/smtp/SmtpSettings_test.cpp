/*
 * Checks how SMTP settings are built from command-line credentials plus an injected environment
 * lookup, and how a server text becomes a host and port. Each settings test fills an Environment
 * map, passes its Lookup to ReadSmtpSettings, and checks either the SmtpSettings it filled or the
 * error text it gave. The server test calls ParseSmtpServer directly, with a TLS mode that picks
 * the port when the text has none.
 */
#include "mailer/smtp/SmtpSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/support/TestFolder.h"

namespace {

// Fake environment. The lambda from Lookup captures this, so it can answer only while the
// Environment lives. The temporaries in these tests last until the end of the full expression that
// holds the ReadSmtpSettings call.
struct Environment {
    std::map<std::string, std::string> values;
    EnvironmentLookup Lookup() const {
        return [this](const char* name) -> const char* {
            auto found = values.find(name);
            // An absent name gives nullptr, as getenv does. A present name gives a pointer into
            // the map's own string.
            return found == values.end() ? nullptr : found->second.c_str();
        };
    }
};

TEST(SmtpSettings, DefaultsWithAnEmptyEnvironment) {
    SmtpSettings settings;
    std::string error;
    ASSERT_TRUE(ReadSmtpSettings("", "", settings, error, Environment{}.Lookup()));
    EXPECT_EQ(settings.tls, SmtpTlsMode::Auto);
    EXPECT_EQ(settings.auth, SmtpAuthMethod::Login);
    EXPECT_EQ(settings.caFile, "");
    EXPECT_FALSE(settings.HasCredentials());
    // The default sender must start with quillpost@ and have something after it. This test does
    // not fix what that remainder is.
    EXPECT_EQ(settings.from.rfind("quillpost@", 0), 0u) << settings.from;
    EXPECT_GT(settings.from.size(), std::string("quillpost@").size());
}

TEST(SmtpSettings, ModesAndMethodsAreReadWithoutRegardToCase) {
    Environment env{{{"QUILLPOST_SMTP_TLS", "StartTLS"},
                     {"QUILLPOST_SMTP_AUTH", "PLAIN"},
                     {"QUILLPOST_SMTP_CAFILE", "/etc/quill/ca.pem"},
                     {"QUILLPOST_SMTP_FROM", "reports@example.org"}}};
    SmtpSettings settings;
    std::string error;
    ASSERT_TRUE(ReadSmtpSettings("", "", settings, error, env.Lookup()));
    EXPECT_EQ(settings.tls, SmtpTlsMode::StartTls);
    EXPECT_EQ(settings.auth, SmtpAuthMethod::Plain);
    EXPECT_EQ(settings.caFile, "/etc/quill/ca.pem");
    EXPECT_EQ(settings.from, "reports@example.org");

    // Values outside the known sets must make the read fail, and the error must name the variable
    // that held them, e.g. QUILLPOST_SMTP_TLS=ssl.
    for (auto [variable, value] :
         {std::pair{"QUILLPOST_SMTP_TLS", "ssl"}, {"QUILLPOST_SMTP_AUTH", "cram-md5"}}) {
        Environment bad{{{variable, value}}};
        EXPECT_FALSE(ReadSmtpSettings("", "", settings, error, bad.Lookup())) << variable;
        EXPECT_NE(error.find(variable), std::string::npos) << error;
    }
}

TEST(SmtpSettings, CommandLineCredentialsWinThenTheEnvironmentThenThePasswordFile) {
    std::filesystem::path folder = test_support::FreshTestFolder("smtp-settings");
    // The file has a CRLF after its first line and then a second line. The cases expect the
    // password "from file", so only the first line, without its CR, may be taken.
    std::ofstream(folder / "secret") << "from file\r\nsecond line\n";
    std::string file = (folder / "secret").string();
    // Each case gives a command-line user and password (empty means not given), the environment,
    // and the expected pair. A command-line user still takes its password from the environment,
    // and QUILLPOST_SMTP_PASSWORD wins over QUILLPOST_SMTP_PASSWORD_FILE.
    struct Case {
        const char* name;
        const char* user;
        const char* password;
        std::map<std::string, std::string> env;
        const char* wantUser;
        const char* wantPassword;
    } cases[] = {
        {"command line",
         "ann",
         "pa;ss",
         {{"QUILLPOST_SMTP_USER", "bob"}, {"QUILLPOST_SMTP_PASSWORD", "env"}},
         "ann",
         "pa;ss"},
        {"user only on the command line", "ann", "", {{"QUILLPOST_SMTP_PASSWORD", "env"}}, "ann", "env"},
        {"environment",
         "",
         "",
         {{"QUILLPOST_SMTP_USER", "bob"}, {"QUILLPOST_SMTP_PASSWORD", "env"}},
         "bob",
         "env"},
        {"password file",
         "",
         "",
         {{"QUILLPOST_SMTP_USER", "bob"}, {"QUILLPOST_SMTP_PASSWORD_FILE", file}},
         "bob",
         "from file"},
        {"password before its file",
         "",
         "",
         {{"QUILLPOST_SMTP_PASSWORD", "env"}, {"QUILLPOST_SMTP_PASSWORD_FILE", file}},
         "",
         "env"},
    };
    for (const Case& c : cases) {
        SmtpSettings settings;
        std::string error;
        ASSERT_TRUE(ReadSmtpSettings(c.user, c.password, settings, error, Environment{c.env}.Lookup()))
            << c.name;
        EXPECT_EQ(settings.user, c.wantUser) << c.name;
        EXPECT_EQ(settings.password, c.wantPassword) << c.name;
        // The last case has no user anywhere, so a password alone must be enough for
        // HasCredentials.
        EXPECT_TRUE(settings.HasCredentials()) << c.name;
    }

    SmtpSettings settings;
    std::string error;
    Environment missing{{{"QUILLPOST_SMTP_PASSWORD_FILE", (folder / "absent").string()}}};
    // The user comes from the command line, so the password file is consulted. A file that cannot
    // be read fails the whole read, and the error must carry its path.
    EXPECT_FALSE(ReadSmtpSettings("ann", "", settings, error, missing.Lookup()));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
    std::filesystem::remove_all(folder);
}

TEST(SmtpSettings, ServerValues) {
    // Without a port, the mode decides it: 465 for Implicit, 25 for Auto and None. A bare ::1 has
    // several colons, so it is taken whole as a host, while [::1]:587 uses brackets to add a port.
    // Refused texts include ports 0 and 65536, a sign, trailing text, an empty host or port, empty
    // or unclosed brackets, and a space.
    struct Case {
        const char* text;
        SmtpTlsMode tls;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"mail.example.org", SmtpTlsMode::Auto, true, "mail.example.org", 25},
        {"mail.example.org", SmtpTlsMode::Implicit, true, "mail.example.org", 465},
        {"127.0.0.1:2525", SmtpTlsMode::Implicit, true, "127.0.0.1", 2525},
        {"[::1]:587", SmtpTlsMode::Auto, true, "::1", 587},
        {"[::1]", SmtpTlsMode::None, true, "::1", 25},
        {"::1", SmtpTlsMode::Implicit, true, "::1", 465},
        {"host:65535", SmtpTlsMode::Auto, true, "host", 65535},
        {"", SmtpTlsMode::Auto, false, "", 0},
        {"host:", SmtpTlsMode::Auto, false, "", 0},
        {":25", SmtpTlsMode::Auto, false, "", 0},
        {"host:0", SmtpTlsMode::Auto, false, "", 0},
        {"host:65536", SmtpTlsMode::Auto, false, "", 0},
        {"host:25x", SmtpTlsMode::Auto, false, "", 0},
        {"host:-1", SmtpTlsMode::Auto, false, "", 0},
        {"[::1", SmtpTlsMode::Auto, false, "", 0},
        {"[::1]x", SmtpTlsMode::Auto, false, "", 0},
        {"[]:25", SmtpTlsMode::Auto, false, "", 0},
        {"a host", SmtpTlsMode::Auto, false, "", 0},
    };
    for (const Case& c : cases) {
        // A sentinel host shows that a refused text leaves the server as it was.
        SmtpServer server{"unchanged", 1};
        EXPECT_EQ(ParseSmtpServer(c.text, c.tls, server), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(server.host, c.host) << c.text;
            EXPECT_EQ(server.port, c.port) << c.text;
        } else {
            EXPECT_EQ(server.host, "unchanged") << c.text;
        }
    }
}

}  // namespace
