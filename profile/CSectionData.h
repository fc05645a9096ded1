// Public: one section of an INI document: its name and its ordered key=value pairs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// A value type. Keys are compared exactly (case-sensitive, whole text, nothing trimmed); a look-up finds
/// the first equal key; duplicate keys read from a file stay, in order.
class CSectionData {
  public:
    explicit CSectionData(std::string name = {}) : m_sName(std::move(name)) {}
    virtual ~CSectionData();
    CSectionData(const CSectionData&) = default;
    CSectionData& operator=(const CSectionData&) = default;
    // Declared, since the virtual destructor keeps them from being implied: a growing list of sections
    // moves its sections instead of copying every key and value.
    CSectionData(CSectionData&&) noexcept = default;
    CSectionData& operator=(CSectionData&&) noexcept = default;

    /// Index of `key`, or -1; `value` is set from the text only when the key is found.
    virtual int GetInt(int& value, const std::string& key) const;
    /// Index of `key`, or -1; `value` is set only when the key is found.
    virtual int GetString(std::string& value, const std::string& key) const;
    /// As SetString with the integer formatted by "%d".
    virtual bool SetInt(const std::string& key, int value);
    /// False when `key` is empty; otherwise replaces the value of the first equal key, or appends the pair.
    virtual bool SetString(const std::string& key, const std::string& value);
    /// False when `key` is absent; otherwise removes the first equal key and its value.
    virtual bool DeleteKey(const std::string& key);

    const std::string& Name() const { return m_sName; }
    std::size_t Count() const { return m_Keys.size(); }
    const std::string& Key(std::size_t i) const { return m_Keys[i]; }
    const std::string& Value(std::size_t i) const { return m_Values[i]; }

    /// Appends a pair without looking for an equal key (reading a file keeps duplicates).
    void Append(std::string key, std::string value);

  private:
    int IndexOf(const std::string& key) const;

    std::string m_sName;
    // The value at position i belongs to the key at position i; both always have the same length.
    std::vector<std::string> m_Keys;
    std::vector<std::string> m_Values;
};
