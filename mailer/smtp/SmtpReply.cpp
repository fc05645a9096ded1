/*
 * Parses one SMTP reply from the front of a receive buffer, line by line. The reply is removed
 * from the buffer only once its last line has arrived, so callers keep receiving and scanning
 * until the result is Complete.
 */
#include "mailer/smtp/SmtpReply.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

ReplyScan ScanReply(std::string& received, int& code, std::string& text) {
    std::string lines;
    int first = -1;
    std::size_t at = 0;
    for (;;) {
        std::size_t end = received.find('\n', at);
        if (end == std::string::npos || end >= kMaxReplyBytes) {
            // With no line end yet, more bytes may still finish the reply. Past the size limit it
            // can never be whole.
            return received.size() > kMaxReplyBytes ? ReplyScan::Malformed : ReplyScan::Incomplete;
        }
        // Drops an optional CR before the LF. "250-a\r\n250 b\r\n" gives code 250 and text
        // "250-a\n250 b", with the code kept in each line.
        std::size_t length = end - at - (end > at && received[end - 1] == '\r' ? 1 : 0);
        std::string_view line(received.data() + at, length);
        if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2]) ||
            (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
            return ReplyScan::Malformed;
        }
        int lineCode = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        if (first >= 0 && lineCode != first)
            return ReplyScan::Malformed;
        first = lineCode;
        if (!lines.empty())
            lines += '\n';
        lines.append(line);
        at = end + 1;
        if (line.size() == 3 || line[3] == ' ') {
            code = first;
            text = std::move(lines);
            received.erase(0, at);
            return ReplyScan::Complete;
        }
    }
}
