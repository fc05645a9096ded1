// Public: a file attached to a message, read and Base64-encoded at once.
#pragma once

#include <string>

class CSMTPAttachment {
  public:
    /// Reads the whole file at `path` and encodes it (Base64EncodeLines). The file name and the title
    /// become the last path component. False when the file cannot be opened or read; the attachment
    /// then keeps what it held before.
    bool LoadFile(const std::string& path);

    const std::string& FileName() const { return m_fileName; }
    const std::string& Title() const { return m_title; }
    const std::string& Encoded() const { return m_encoded; }

  private:
    std::string m_fileName;
    std::string m_title;
    std::string m_encoded;
};
