// Public: the mailer's command line.
#pragma once

#include <string>

/// The run settings of one command line.
struct MailerOptions {
    std::string project;            // -p
    std::string recipients;         // -m
    std::string outputFolder;       // -o
    std::string server;             // -s host[:port]
    std::string user;               // -u, before the first ";"
    std::string password;           // -u, after the first ";"
    bool statusReport = false;      // -l
    int statusPeriod = 15;          // -e, minutes
    bool statisticsReport = false;  // -c
    int days = 1;                   // -d
    bool endYesterday = false;      // -i
    std::string title;              // -t
    bool measureDurations = true;   // -r: "count" (any case) selects play counts
    bool help = false;              // --help
    bool version = false;           // --version

    /// The run is refused without -l or -c, with a -d value below 1, or without a project name.
    bool Valid() const { return (statusReport || statisticsReport) && days > 0 && !project.empty(); }
};

/// Parses argv[1..]: every argument is compared, case-sensitively and whole, with the option names; an
/// option with a value takes the next argument (an empty one when none follows), yet the scan moves on
/// by one argument only, so a value is itself compared with the names. A later option replaces an
/// earlier one; unknown arguments are ignored. Right after reading it, the password of -u is wiped
/// from argv (it would otherwise stay readable in /proc/<pid>/cmdline for the whole run).
MailerOptions ParseMailerOptions(int argc, char** argv);
