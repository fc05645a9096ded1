/*
 * Reads a file whole, keeps its last path component as both file name and title, and stores its
 * line-wrapped Base64 form for the message.
 */
#include "mailer/smtp/CSMTPAttachment.h"

#include "mailer/smtp/Base64.h"
#include "platform/Files.h"

bool CSMTPAttachment::LoadFile(const std::string& path) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes, false))
        return false;
    std::size_t slash = path.find_last_of('/');
    m_fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    m_title = m_fileName;
    m_encoded = Base64EncodeLines(bytes);
    return true;
}
