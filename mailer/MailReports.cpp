/*
 * Mails a run's reports over SMTP. MailReports reads the settings, connects with retries, builds
 * one message with the wanted attachments and sends it. Each failure is noted in the RunContext
 * through OutcomeOf and traced to the console or the run log.
 */
#include "mailer/MailReports.h"

#include <thread>

#include "mailer/smtp/CSMTPAttachment.h"
#include "mailer/smtp/CSMTPConnection.h"
#include "mailer/smtp/CSMTPMessage.h"
#include "mailer/smtp/SmtpSettings.h"

namespace {

constexpr int kConnectAttempts = 5;

const char* ResultText(bool ok) {
    return ok ? "OK" : "Failure";
}

// A TLS failure counts as a connect failure. None falls out of the switch and counts as a refused
// message.
RunOutcome OutcomeOf(SmtpFailure failure) {
    switch (failure) {
        case SmtpFailure::Connect:
            return RunOutcome::ConnectFailure;
        case SmtpFailure::Tls:
            return RunOutcome::ConnectFailure;
        case SmtpFailure::Authentication:
            return RunOutcome::AuthenticationFailure;
        case SmtpFailure::Refused:
            return RunOutcome::MessageRefused;
        case SmtpFailure::None:
            break;
    }
    return RunOutcome::MessageRefused;
}

}  // namespace

bool MailReports(RunContext& context, const MailerOptions& options, const std::string& dayStamp,
                 std::chrono::milliseconds retryPause) {
    RunLog& log = *context.log;
    SmtpSettings settings;
    std::string error;
    if (!ReadSmtpSettings(options.user, options.password, settings, error)) {
        log.PrintAndLog(error);
        context.Note(RunOutcome::InvalidParameters);
        return false;
    }
    SmtpServer server;
    // The server text is parsed against the TLS choice read from the settings.
    if (!ParseSmtpServer(options.server, settings.tls, server)) {
        log.PrintAndLog("Invalid SMTP server \"" + options.server + "\".");
        context.Note(RunOutcome::InvalidParameters);
        return false;
    }
    // Lines marked ConsoleOnly reach only the console; all others also go to the run log.
    const SmtpTrace trace = [&log](std::string_view line, SmtpTraceTarget target) {
        if (target == SmtpTraceTarget::ConsoleOnly)
            log.Print(line);
        else
            log.PrintAndLog(line);
    };

    CSMTPConnection connection(trace);
    // Pauses come only between attempts. With five failures there are four pauses, 20 seconds at
    // the default.
    for (int attempt = 1; attempt <= kConnectAttempts && !connection.Open(server, settings); ++attempt)
        if (attempt < kConnectAttempts)
            std::this_thread::sleep_for(retryPause);
    // The run does not stop here: the message is still built, and the send below is still tried.
    if (!connection.IsConnected())
        context.Note(OutcomeOf(connection.LastFailure()));
    else if (connection.AuthenticationFailed())
        context.Note(RunOutcome::AuthenticationFailure);

    CSMTPMessage message(trace);
    message.AddAddressList(options.recipients, CSMTPMessage::TO);
    message.m_From.address = settings.from;
    // An empty title gives the subject "Report" followed by a space and the day stamp.
    message.m_sSubject = (options.title.empty() ? std::string("Report") : options.title) + " " + dayStamp;

    // The message is given their addresses, so both attachments stay declared here until the send.
    CSMTPAttachment archive, status;
    auto attach = [&](bool wanted, const char* announce, CSMTPAttachment& attachment, const char* file) {
        if (!wanted)
            return true;
        log.PrintPart(announce);
        const bool loaded = attachment.LoadFile(context.tempFolder + "/" + file);
        log.Print(ResultText(loaded));
        if (loaded)
            message.AddFile(&attachment);
        else
            context.Note(RunOutcome::ArchiveFailure);
        return loaded;
    };
    // A failed archive stops before the status file is tried, and the function returns false
    // without sending.
    if (!attach(options.statisticsReport, "Attach statistics report...", archive, "report.zip") ||
        !attach(options.statusReport, "Attach player status report...", status, "StatusReport.txt"))
        return false;

    log.Print("Sending message...");
    const bool sent = connection.Send(message);
    log.Print(ResultText(sent));
    log.WriteOutputLog(ResultText(sent));
    if (!sent)
        context.Note(OutcomeOf(connection.LastFailure()));
    // Close runs whether or not the send succeeded.
    connection.Close();
    return sent;
}
