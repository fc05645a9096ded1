/*
 * Sends the mailer's messages to the console, standard error and the append-only log file.
 * PrintAndLog and Alert each pair one stream with WriteOutputLog.
 */
#include "mailer/RunLog.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/Files.h"

RunLog::RunLog(std::string logPath, std::FILE* console, std::FILE* errors)
    : m_sLogPath(std::move(logPath)), m_pConsole(console), m_pErrors(errors) {}

void RunLog::WriteOutputLog(std::string_view text) {
    // One write per line on an O_APPEND descriptor: lines of two processes never interleave.
    const int fd = ::open(m_sLogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        Print("Fail to save the file.");
        return;
    }
    // Text and newline are joined first, so the line goes out in a single WriteAll call.
    std::string line(text);
    line += '\n';
    int error = 0;
    platform::WriteAll(fd, line.data(), line.size(), error);
    ::close(fd);
}

void RunLog::PrintAndLog(std::string_view text) {
    Print(text);
    WriteOutputLog(text);
}

void RunLog::Print(std::string_view text) {
    // %.*s with the view's size is used because a string_view need not end in a zero byte; the
    // flush shows each line at once.
    std::fprintf(m_pConsole, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_pConsole);
}

void RunLog::PrintPart(std::string_view text) {
    std::fprintf(m_pConsole, "%.*s", static_cast<int>(text.size()), text.data());
    std::fflush(m_pConsole);
}

void RunLog::Alert(std::string_view text) {
    // Goes to the error stream rather than the console stream, then to the log.
    std::fprintf(m_pErrors, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(m_pErrors);
    WriteOutputLog(text);
}
