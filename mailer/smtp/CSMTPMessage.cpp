/*
 * Builds the text of one message for CSMTPConnection::Send. Recipients go through AddAddress or
 * AddAddressList into three lists indexed by TO, CC and BCC, each checked with
 * CSMTPAddress::Problem; attachments are held as pointers. BuildContent writes BuildHeader's
 * header, then either the body alone or, with attachments, a multipart/mixed body under the fixed
 * boundary "#BOUNDARY#": the body as the first part, then one Base64 part per attachment.
 */
#include "mailer/smtp/CSMTPMessage.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

#include "mailer/smtp/MimeText.h"
#include "platform/HostAddress.h"
#include "platform/LocalTime.h"

namespace {

constexpr std::size_t kFoldColumn = 76;

std::string Trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

/// "Name: a,b,c" with a continuation line wherever the next item would pass the fold column.
std::string AddressField(const char* name, const std::vector<CSMTPAddress>& list) {
    std::string field = std::string(name) + ": ";
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string item = list[i].DisplayForm();
        if (i > 0) {
            field += ',';
            // Example: "To: " plus a 40-character item makes 44; the comma makes 45; 45 + 40
            // exceeds 76, so the second item starts a continuation line.
            if (field.size() - lineStart + item.size() > kFoldColumn) {
                field += "\r\n ";
                // lineStart points at the continuation blank, which counts toward the new line's
                // width.
                lineStart = field.size() - 1;
            }
        }
        field += item;
    }
    return field + "\r\n";
}

/// The local zone's offset at `when` as "+hhmm" or "-hhmm".
std::string ZoneText(const std::tm& local) {
    // tm_gmtoff is in seconds. For example, -16200 gives sign "-" and 270 minutes, written
    // "-0430"; the "% 100" keeps the hours to two digits.
    long offset = local.tm_gmtoff;
    char sign = offset < 0 ? '-' : '+';
    long minutes = std::labs(offset) / 60;
    char text[8];
    std::snprintf(text, sizeof text, "%c%02ld%02ld", sign, minutes / 60 % 100, minutes % 60);
    return text;
}

std::string MessageIdDomain(const std::string& sender) {
    std::size_t at = sender.rfind('@');
    std::string domain = at == std::string::npos ? "" : sender.substr(at + 1);
    // The sender's domain is used only when it holds just letters, digits, "." and "-"; otherwise
    // the host name is used.
    if (domain.empty() ||
        domain.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string::npos) {
        domain = platform::HostName();
    }
    // The host name is checked too, since it also lands in the header. "localhost" is the last
    // choice.
    return domain.empty() || HasControl(domain) || domain.find_first_of(" <>@") != std::string::npos
               ? "localhost"
               : domain;
}

std::string MessageId(std::int64_t when, const std::string& sender) {
    unsigned char random[12] = {};
    RAND_bytes(random, sizeof random);
    char text[64];
    // The id reads "<seconds.hex@domain>": the send time, then the 12 random bytes as 24 lowercase
    // hex digits.
    int n = std::snprintf(text, sizeof text, "%lld.", static_cast<long long>(when));
    std::string id(text, static_cast<std::size_t>(n));
    for (unsigned char byte : random) {
        std::snprintf(text, sizeof text, "%02x", byte);
        id += text;
    }
    return "<" + id + "@" + MessageIdDomain(sender) + ">";
}

/// The value of a file-name parameter: quoted ASCII as it stands, else an encoded word in quotes
/// (readers that predate parameter encoding show it too).
std::string NameParameter(const std::string& name) {
    if (IsPlainAscii(name))
        return QuotedString(name);
    std::string words;
    // Joined without blanks, unlike in DisplayForm, because the whole value sits inside one quoted
    // string.
    for (const std::string& word : EncodedWords(name))
        words += word;
    return QuotedString(words);
}

/// "filename=..." for ASCII names, else the RFC 2231 form "filename*=utf-8''%XX...".
std::string FileNameParameter(const std::string& name) {
    if (IsPlainAscii(name))
        return "filename=" + QuotedString(name);
    std::string value = "filename*=utf-8''";
    for (unsigned char c : name) {
        // Bytes other than letters, digits, ".", "-" and "_" are percent-encoded. For example,
        // "é.txt" (UTF-8 C3 A9) gives "filename*=utf-8''%C3%A9.txt".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_') {
            value += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            value += hex;
        }
    }
    return value;
}

std::string WithoutControls(std::string text) {
    for (char& c : text) {
        // A CR or LF in a name thus cannot start a new header line. Bytes of 0x80 and above are
        // kept.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    return text;
}

}  // namespace

CSMTPMessage::CSMTPMessage(SmtpTrace trace) : m_trace(std::move(trace)) {}

bool CSMTPMessage::AddAddress(const CSMTPAddress& address, int kind) {
    std::string problem = address.Problem();
    // A refused address is traced with its reason and left out. A kind outside TO..BCC is traced
    // as "unknown list".
    if (!problem.empty() || kind < TO || kind > BCC) {
        if (m_trace) {
            m_trace("Recipient refused (" + (problem.empty() ? std::string("unknown list") : problem) +
                        "): " + WithoutControls(address.address),
                    SmtpTraceTarget::ConsoleAndLog);
        }
        return false;
    }
    m_lists[kind].push_back(address);
    return true;
}

bool CSMTPMessage::AddAddressList(std::string_view text, int kind) {
    bool all = true;
    while (!text.empty()) {
        std::size_t end = text.find_first_of(",;");
        std::string_view piece = text.substr(0, end);
        // Each piece ends at the next "," or ";", and the last piece takes the rest.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        CSMTPAddress address;
        std::size_t open = piece.find('<');
        if (open == std::string_view::npos) {
            address.address = Trimmed(piece);
        } else {
            // The name is the trimmed text before "<", and the address is the trimmed text up to
            // the first ">" after it. Anything after ">" is dropped.
            std::size_t close = piece.find('>', open);
            if (close == std::string_view::npos) {
                if (m_trace) {
                    m_trace("Recipient refused (\"<\" without \">\"): " + WithoutControls(Trimmed(piece)),
                            SmtpTraceTarget::ConsoleAndLog);
                }
                all = false;
                continue;
            }
            address.name = Trimmed(piece.substr(0, open));
            address.address = Trimmed(piece.substr(open + 1, close - open - 1));
        }
        // Empty pieces, as from a trailing "," or from ",,", are skipped without counting as
        // refused.
        if (address.address.empty())
            continue;
        // AddAddress comes first so that every piece is tried even after a refusal; the result is
        // false if any piece was refused.
        all = AddAddress(address, kind) && all;
    }
    return all;
}

// Only the pointer is kept, so the attachment must outlive every BuildContent call; null is
// ignored.
void CSMTPMessage::AddFile(const CSMTPAttachment* attachment) {
    if (attachment)
        m_attachments.push_back(attachment);
}

std::string CSMTPMessage::BuildHeader(std::int64_t when) const {
    std::tm local = platform::LocalTime(when);
    std::string header = "From: " + m_From.DisplayForm() + "\r\n";
    // An empty To list becomes the empty group "undisclosed-recipients:;", so the header always
    // has a To line. Bcc is never written.
    header += m_lists[TO].empty() ? "To: undisclosed-recipients:;\r\n" : AddressField("To", m_lists[TO]);
    if (!m_lists[CC].empty())
        header += AddressField("Cc", m_lists[CC]);
    header += "Subject: ";
    std::vector<std::string> words = EncodedWords(m_sSubject);
    for (std::size_t i = 0; i < words.size(); ++i)
        header += (i > 0 ? "\r\n " : "") + words[i];
    header += "\r\nDate: " + platform::FormatTime("%a, %d %b %Y %H:%M:%S ", local) + ZoneText(local) + "\r\n";
    header += "X-Mailer: " + WithoutControls(m_sXMailer) + "\r\n";
    // A Reply-To with a problem is left out silently rather than refused.
    if (!m_ReplyTo.address.empty() && m_ReplyTo.Problem().empty()) {
        header += "Reply-To: " + m_ReplyTo.DisplayForm() + "\r\n";
    }
    header += "Message-ID: " + MessageId(when, m_From.address) + "\r\n";
    header += m_attachments.empty()
                  ? "MIME-Version: 1.0\r\nContent-type: text/plain; charset=US-ASCII\r\n"
                  : "MIME-Version: 1.0\r\nContent-type: multipart/mixed; boundary=\"#BOUNDARY#\"\r\n";
    return header + "\r\n";
}

std::string CSMTPMessage::BuildContent(std::int64_t when) const {
    std::string content = BuildHeader(when);
    if (!m_attachments.empty()) {
        content +=
            "\r\n--#BOUNDARY#\r\nContent-Type: text/plain; charset=us-ascii\r\n"
            "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    }
    content += m_sBody;
    for (const CSMTPAttachment* attachment : m_attachments) {
        // Each attachment part begins after a blank line with the delimiter line. Names pass
        // through WithoutControls before going into either parameter.
        std::string name = WithoutControls(attachment->FileName());
        content +=
            "\r\n\r\n--#BOUNDARY#\r\nContent-Type: application/octet-stream; name=" + NameParameter(name) +
            "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
            FileNameParameter(name) + "\r\n\r\n";
        content += attachment->Encoded();
    }
    if (!m_attachments.empty())
        content += "\r\n--#BOUNDARY#--";
    return content;
}
