/*
 * Turns the command line into a MailerOptions. Each argument after the program name is matched
 * against the option names, and the argument after it is read as that option's value, whether or
 * not the option takes one. The -u value is split at its first semicolon into user and password.
 * The password characters are then overwritten with '*' in argv itself.
 */
#include "mailer/MailerOptions.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "profile/IntText.h"

MailerOptions ParseMailerOptions(int argc, char** argv) {
    MailerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // next stays null after the last argument, so an option at the end gets the empty text;
        // flags such as -l compute a value they never use.
        char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        const std::string value = next != nullptr ? next : "";
        if (arg == "-p")
            options.project = value;
        else if (arg == "-m")
            options.recipients = value;
        else if (arg == "-o")
            options.outputFolder = value;
        else if (arg == "-s")
            options.server = value;
        else if (arg == "-u") {
            const std::size_t semicolon = value.find(';');
            options.user = value.substr(0, semicolon);
            options.password = semicolon == std::string::npos ? std::string() : value.substr(semicolon + 1);
            // Overwrites only the password bytes inside argv's own buffer, after they were copied
            // into options.password; "bob;secret" has its semicolon at 3, so 6 bytes from offset 4
            // change and argv reads "bob;******".
            if (semicolon != std::string::npos)
                std::memset(next + semicolon + 1, '*', value.size() - semicolon - 1);
        } else if (arg == "-l")
            options.statusReport = true;
        else if (arg == "-e")
            options.statusPeriod = ParseIntText(value);
        else if (arg == "-c")
            options.statisticsReport = true;
        else if (arg == "-d")
            options.days = ParseIntText(value);
        else if (arg == "-i")
            options.endYesterday = true;
        else if (arg == "-t")
            options.title = value;
        else if (arg == "-r") {
            std::string lower = value;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
                // ASCII-only lowering, so "COUNT" or "Count" matches "count" regardless of locale;
                // any other value, empty included, keeps durations.
                return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            });
            options.measureDurations = lower != "count";
        } else if (arg == "--help")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
    }
    return options;
}
