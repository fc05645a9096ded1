/*
 * Turns one mailbox into its header form and tells why it cannot go into a header or an SMTP
 * command. CSMTPMessage and CSMTPConnection check Problem before an address is added or sent.
 */
#include "mailer/smtp/CSMTPAddress.h"

#include "mailer/smtp/MimeText.h"

std::string CSMTPAddress::DisplayForm() const {
    if (name.empty())
        return address;
    std::string phrase;
    // Non-ASCII names become RFC 2047 words joined by single blanks. A name with specials is
    // quoted, because a bare "," or "<" would split the phrase.
    if (!IsPlainAscii(name)) {
        for (const std::string& word : EncodedWords(name))
            phrase += (phrase.empty() ? "" : " ") + word;
    } else if (name.find_first_of("()<>[]:;@\\,.\"") != std::string::npos) {
        phrase = QuotedString(name);
    } else {
        phrase = name;
    }
    return phrase + " <" + address + ">";
}

std::string CSMTPAddress::Problem() const {
    if (address.empty())
        return "empty address";
    if (HasControl(name) || HasControl(address))
        return "control character";
    // Quotes, parentheses, backslashes and list separators would change what the header means.
    if (address.find_first_of(" \t<>\"()\\,;") != std::string::npos)
        return "blank or special in the address";
    return {};
}
