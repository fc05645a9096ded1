/*
 * Stores a section's pairs in two parallel vectors and finds a key by a linear scan for the first
 * exact match. Integer access goes through the shared text conversions, so every value is held as
 * text.
 */
#include "profile/CSectionData.h"

#include "profile/IntText.h"

CSectionData::~CSectionData() = default;

int CSectionData::IndexOf(const std::string& key) const {
    for (std::size_t i = 0; i < m_Keys.size(); ++i) {
        if (m_Keys[i] == key)
            return static_cast<int>(i);
    }
    return -1;
}

int CSectionData::GetInt(int& value, const std::string& key) const {
    int index = IndexOf(key);
    if (index >= 0)
        value = ParseIntText(m_Values[static_cast<std::size_t>(index)]);
    return index;
}

int CSectionData::GetString(std::string& value, const std::string& key) const {
    int index = IndexOf(key);
    if (index >= 0)
        value = m_Values[static_cast<std::size_t>(index)];
    return index;
}

bool CSectionData::SetInt(const std::string& key, int value) {
    return SetString(key, FormatIntText(value));
}

bool CSectionData::SetString(const std::string& key, const std::string& value) {
    if (key.empty())
        return false;
    int index = IndexOf(key);
    if (index >= 0) {
        m_Values[static_cast<std::size_t>(index)] = value;
    } else {
        Append(key, value);
    }
    return true;
}

bool CSectionData::DeleteKey(const std::string& key) {
    int index = IndexOf(key);
    if (index < 0)
        return false;
    // Only the first equal key is removed; a duplicate read from a file remains and is found by
    // the next look-up.
    m_Keys.erase(m_Keys.begin() + index);
    m_Values.erase(m_Values.begin() + index);
    return true;
}

void CSectionData::Append(std::string key, std::string value) {
    m_Keys.push_back(std::move(key));
    m_Values.push_back(std::move(value));
}
