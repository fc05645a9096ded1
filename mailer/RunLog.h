// Public: the mailer's console lines and its run log "outputlog.txt".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

/// Every line of a run goes through one RunLog: UTF-8, "\n" line ends. The log file is opened for
/// appending for every line, so that a run that ends in any way leaves what it logged.
class RunLog {
  public:
    /// `logPath` relative names are resolved against the current directory.
    explicit RunLog(std::string logPath = "outputlog.txt", std::FILE* console = stdout,
                    std::FILE* errors = stderr);

    /// Appends the text and "\n" to the log file; when it cannot be opened, prints "Fail to save the file."
    /// and drops the line.
    void WriteOutputLog(std::string_view text);
    /// Prints the text and "\n" on the console, then WriteOutputLog.
    void PrintAndLog(std::string_view text);
    /// Console only: the text and "\n".
    void Print(std::string_view text);
    /// Console only, no line end (a step whose result follows on the same line).
    void PrintPart(std::string_view text);
    /// What a message box would show: standard error and the log.
    void Alert(std::string_view text);

  private:
    std::string m_sLogPath;
    std::FILE* m_pConsole;
    std::FILE* m_pErrors;
};
