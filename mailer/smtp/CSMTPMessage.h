// Public: one MIME message: sender, subject, recipients, an optional text body and file attachments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mailer/smtp/CSMTPAddress.h"
#include "mailer/smtp/CSMTPAttachment.h"
#include "mailer/smtp/SmtpTrace.h"

class CSMTPMessage {
  public:
    enum AddressKind { TO = 0, CC = 1, BCC = 2 };

    /// `trace` receives one line for every recipient that is refused.
    explicit CSMTPMessage(SmtpTrace trace = nullptr);

    CSMTPAddress m_From;
    std::string m_sSubject;  // UTF-8
    std::string m_sXMailer = "CSMTPConnection v1.3";
    CSMTPAddress m_ReplyTo;
    std::string m_sBody;  // sent as it stands (the mailer sends none)

    /// Adds one mailbox to the To, Cc or Bcc list. A mailbox with a Problem() is refused: traced as
    /// "Recipient refused (<problem>): <address>" and not added; returns false then.
    bool AddAddress(const CSMTPAddress& address, int kind);

    /// Splits `text` at every "," and ";"; each piece is "address" or "name <address>" (blanks around
    /// both trimmed), empty pieces are skipped. Pieces are refused one by one (an unclosed "<", a
    /// Problem()) and traced; the others are still added. True when no piece was refused.
    bool AddAddressList(std::string_view text, int kind);

    /// Adds a borrowed attachment: the caller keeps it alive until the message is sent.
    void AddFile(const CSMTPAttachment* attachment);

    const std::vector<CSMTPAddress>& Recipients(int kind) const { return m_lists[kind]; }
    const std::vector<const CSMTPAttachment*>& Attachments() const { return m_attachments; }

    /// The header block, ended by the empty line, with the Date of `when` (seconds since 1970) in local
    /// time and its zone offset, a Message-ID, and the subject as RFC 2047 words of at most 75
    /// characters, folded onto continuation lines, each split on a character boundary.
    std::string BuildHeader(std::int64_t when) const;

    /// The whole DATA text, header and body parts, not yet dot-stuffed and without the final ".".
    std::string BuildContent(std::int64_t when) const;

  private:
    SmtpTrace m_trace;
    std::vector<CSMTPAddress> m_lists[3];
    std::vector<const CSMTPAttachment*> m_attachments;
};
