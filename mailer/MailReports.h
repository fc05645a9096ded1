// Public: the reports of a run mailed as attachments of one message.
#pragma once

#include <chrono>
#include <string>

#include "mailer/MailerOptions.h"
#include "mailer/RunContext.h"

/// Connects (up to five attempts, `retryPause` apart), attaches tempFolder/report.zip (with -c) and
/// tempFolder/StatusReport.txt (with -l), sends to the -m recipients and closes with QUIT. Every step
/// is traced on the console and in the run log; the outcome is noted in the context. True when sent.
bool MailReports(RunContext& context, const MailerOptions& options, const std::string& dayStamp,
                 std::chrono::milliseconds retryPause = std::chrono::milliseconds(5000));
