// Public: where the SMTP layer writes its trace of the dialogue.
#pragma once

#include <functional>
#include <string_view>

/// Where one trace line belongs. Almost every line goes to the console and to the run log; a few
/// (an unexpected greeting, a reply time-out) are console only.
enum class SmtpTraceTarget { ConsoleAndLog, ConsoleOnly };

/// Receives the trace one line at a time: UTF-8, no line end (the sink adds its own "\n"; a command's
/// CR LF is already cut off, so it is never doubled). A line may hold "\n" when a server's reply has
/// several lines. Control characters from the peer arrive as "?". Credentials never reach the sink: the
/// lines that carry them are traced as "*****". May be empty, then nothing is traced.
using SmtpTrace = std::function<void(std::string_view line, SmtpTraceTarget target)>;
