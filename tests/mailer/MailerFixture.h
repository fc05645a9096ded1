// Internal: a program folder with one project, its log tree and a run context writing into a test folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "mailer/RunContext.h"
#include "mailer/RunLog.h"
#include "tests/support/TestFolder.h"

namespace mailer_test {

namespace fs = std::filesystem;

/// Reads what was written to a tmpfile() stream.
inline std::string StreamText(std::FILE* stream) {
    // Flushes pending writes, then rewinds so that every call returns the whole stream from its
    // start.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        text.append(buffer, n);
    return text;
}

// Creates the missing parent folders. Binary mode keeps the CRLF bytes as given.
inline void WriteText(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The members are built in declaration order: m_folder, m_console, m_errors, then m_log. So the
// run log is made after the streams it writes to, and m_context is filled in the constructor's
// body.
class MailerFixture : public ::testing::Test {
  protected:
    MailerFixture()
        : m_folder(test_support::FreshTestFolder("mailer")),
          m_console(std::tmpfile()),
          m_errors(std::tmpfile()),
          m_log((m_folder / "outputlog.txt").string(), m_console, m_errors) {
        fs::create_directories(m_folder / "home");
        fs::create_directories(m_folder / "quilltemp");
        fs::create_directories(m_folder / "service");
        // The run context points at home as the program folder and at quilltemp for temporary
        // files. Its log is the fixture's RunLog.
        m_context.programFolder = (m_folder / "home").string();
        m_context.tempFolder = (m_folder / "quilltemp").string();
        m_context.log = &m_log;
    }
    ~MailerFixture() override {
        std::fclose(m_console);
        std::fclose(m_errors);
        fs::remove_all(m_folder);
    }

    /// main_profile.ini naming the project "Mall" with the service folder as its working folder.
    void WriteMainProfile(const std::string& project = "Mall") {
        WriteText(m_folder / "home/main_profile.ini",
                  "[main_profile]\r\nproject_count=1\r\n[" + project +
                      "]\r\nlog_rec_path=" + (m_folder / "service").string() + "\r\nstatus_period=15\r\n");
    }

    std::string Console() { return StreamText(m_console); }
    std::string Errors() { return StreamText(m_errors); }
    std::string RunLogText() { return test_support::ReadFileBytes(m_folder / "outputlog.txt"); }

    fs::path m_folder;
    std::FILE* m_console;
    std::FILE* m_errors;
    RunLog m_log;
    RunContext m_context;
};

}  // namespace mailer_test
