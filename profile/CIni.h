// Public: single look-ups and writes in an INI file through the platform's private-profile reader.
#pragma once

#include <string>
#include <vector>

/// Used for the "version" of the main profile and the format check of an imported profile. Each call
/// names its file and reads it afresh as 8-bit lines: names and keys match without regard to case,
/// blanks around them are trimmed, and a leading UTF-8 mark belongs to the first line (so a header on
/// that line is not seen). Absent values read as "" or 0.
class CIni {
  public:
    virtual ~CIni();

    /// The value, cut to 255 characters; "" when absent.
    virtual std::string GetString(const std::string& path, const std::string& section,
                                  const std::string& key);
    /// The value as an integer; 0 when absent.
    virtual int GetInt(const std::string& path, const std::string& section, const std::string& key);
    /// The section names in file order.
    virtual std::vector<std::string> GetSectionNames(const std::string& path);
    /// Number of sections whose name differs exactly from `name` (all sections when `name` is empty).
    virtual int CountSectionsExcept(const std::string& path, const std::string& name);
    virtual int CountSections(const std::string& path);
    /// False when the file could not be written.
    virtual bool WriteString(const std::string& path, const std::string& section, const std::string& key,
                             const std::string& value);
    virtual bool WriteInt(const std::string& path, const std::string& section, const std::string& key,
                          int value);
    /// True when the first section name of the file equals `name` exactly (case-sensitive).
    virtual bool FirstSectionIs(const std::string& path, const std::string& name);
};
