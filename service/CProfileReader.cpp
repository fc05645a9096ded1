#include "service/CProfileReader.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "service/base/VX_DebugManager.h"

namespace VexNamespace {

namespace {

using Sections = std::vector<CProfileReader::Section>;

void ParseLine(std::string_view line, Sections& sections) {
    if (!line.empty() && line.front() == '[') {
        if (std::size_t close = line.find(']'); close != std::string_view::npos) {
            sections.push_back({std::string(line.substr(1, close - 1)), {}, {}});
            return;
        }
    }
    if (sections.empty())
        return;  // lines before the first section mean nothing
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    sections.back().keys.emplace_back(line.substr(0, equals));
    sections.back().values.emplace_back(line.substr(equals + 1));
}

Sections Parse(std::string_view text) {
    Sections sections;
    // The next CR and the next LF are found with memchr, far faster than a test of every byte, and each
    // is looked for again only once the parse has passed it (a file without any CR is searched once).
    auto next = [&text](char c, std::size_t from) {
        const void* at =
            from < text.size() ? std::memchr(text.data() + from, c, text.size() - from) : nullptr;
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : text.size();
    };
    std::size_t start = 0, cr = next('\r', 0), lf = next('\n', 0);
    for (std::size_t end = std::min(cr, lf); end < text.size(); end = std::min(cr, lf)) {
        ParseLine(text.substr(start, end - start), sections);
        // "\r\n" and "\n\r" are one line break each.
        char pair = text[end] == '\r' ? '\n' : '\r';
        start = end + (end + 1 < text.size() && text[end + 1] == pair ? 2 : 1);
        if (cr < start)
            cr = next('\r', start);
        if (lf < start)
            lf = next('\n', start);
    }
    if (start < text.size())
        ParseLine(text.substr(start), sections);
    return sections;
}

std::string Format(const Sections& sections) {
    std::size_t size = 0;
    for (const auto& section : sections) {
        size += section.name.size() + 4;
        for (std::size_t i = 0; i < section.keys.size(); ++i)
            size += section.keys[i].size() + section.values[i].size() + 3;
    }
    // Written through a pointer into a string sized once: a summary of many thousand keys is formatted
    // at every write-out.
    std::string text(size, '\0');
    char* out = text.data();
    auto put = [&out](std::string_view part) {
        std::memcpy(out, part.data(), part.size());
        out += part.size();
    };
    for (const auto& section : sections) {
        *out++ = '[';
        put(section.name);
        put("]\r\n");
        for (std::size_t i = 0; i < section.keys.size(); ++i) {
            put(section.keys[i]);
            *out++ = '=';
            put(section.values[i]);
            put("\r\n");
        }
    }
    return text;
}

}  // namespace

CProfileReader::~CProfileReader() = default;

HRESULT CProfileReader::Open(const std::string& fileName) {
    if (fileName.empty())
        return E_PROFILE_FAIL;
    if (GetFileName() == fileName)
        return S_OK;
    Save();
    return Load(fileName);
}

std::string CProfileReader::GetFileName() const {
    std::lock_guard lock(m_Lock);
    return m_sFileName;
}

bool CProfileReader::HasSections() const {
    std::lock_guard lock(m_Lock);
    return !m_Sections.empty();
}

HRESULT CProfileReader::Close() {
    if (GetFileName().empty())
        return E_PROFILE_FAIL;
    Save();
    std::lock_guard lock(m_Lock);
    m_sFileName.clear();
    m_Sections.clear();
    Reindex();
    std::lock_guard saveLock(m_SaveLock);
    m_nSavedVersion = ++m_nVersion;
    return S_OK;
}

std::string CProfileReader::GetString(std::string_view section, std::string_view key) const {
    std::lock_guard lock(m_Lock);
    const std::string* value = FindValue(Find(section), key);
    return value ? *value : std::string();
}

bool CProfileReader::HoldsNoCase(std::string_view fileName) const {
    std::lock_guard lock(m_Lock);
    return m_sFileName.size() == fileName.size() &&
           ::strncasecmp(m_sFileName.data(), fileName.data(), fileName.size()) == 0;
}

std::string& CProfileReader::ValueSlot(std::string_view sectionName, std::string_view key, bool& added) {
    std::size_t section = Find(sectionName);
    if (section == kNone) {
        section = m_Sections.size();
        m_Sections.push_back({std::string(sectionName), {}, {}});
        m_SectionIndex.emplace(sectionName, section);
        m_KeyIndex.emplace_back();
    }
    if (auto* old = const_cast<std::string*>(FindValue(section, key)))
        return *old;
    Section& target = m_Sections[section];
    m_KeyIndex[section].emplace(key, target.keys.size());
    target.keys.emplace_back(key);
    added = true;
    return target.values.emplace_back();
}

void CProfileReader::SetString(std::string_view sectionName, std::string_view key, std::string_view value) {
    UpdateString(sectionName, key, [value](std::string& old) {
        if (old == value)
            return false;  // unchanged: nothing to save
        old = value;
        return true;
    });
}

HRESULT CProfileReader::Save() {
    return SaveSnapshot(TakeSnapshot());
}

CProfileReader::Snapshot CProfileReader::TakeSnapshot() const {
    std::lock_guard lock(m_Lock);
    if (m_sFileName.empty() || m_nVersion == m_nSavedVersion)
        return {};
    return {m_sFileName, Format(m_Sections), m_nVersion};
}

HRESULT CProfileReader::SaveSnapshot(const Snapshot& snapshot) {
    if (snapshot.fileName.empty())
        return S_OK;
    // The file is written outside the content lock so that the owner can go on changing values while a
    // background save runs; the version check keeps an older copy from landing after a newer one.
    std::lock_guard saveLock(m_SaveLock);
    if (snapshot.version <= m_nSavedVersion)
        return S_OK;
    // The folder may have been replaced by a link since the file was opened: nothing goes through it.
    std::size_t slash = snapshot.fileName.rfind('/');
    if (slash != std::string::npos && slash > 0 &&
        !platform::IsFolder(snapshot.fileName.substr(0, slash), platform::Links::Refuse)) {
        TraceMessage(" ProfileReader Save NotAFolder. \r\n File:%s \r\n", snapshot.fileName.c_str());
        return S_OK;
    }
    if (int error = platform::ReplaceFile(snapshot.fileName, snapshot.text); error != 0) {
        TraceMessage(" ProfileReader Save Fail. \r\n File:%s \r\n Error:%d \r\n", snapshot.fileName.c_str(),
                     error);
        return S_OK;
    }
    m_nSavedVersion = snapshot.version;
    return S_OK;
}

std::size_t CProfileReader::Find(std::string_view name) const {
    auto found = m_SectionIndex.find(name);
    return found == m_SectionIndex.end() ? kNone : found->second;
}

const std::string* CProfileReader::FindValue(std::size_t section, std::string_view key) const {
    if (section == kNone)
        return nullptr;
    auto found = m_KeyIndex[section].find(key);
    return found == m_KeyIndex[section].end() ? nullptr : &m_Sections[section].values[found->second];
}

void CProfileReader::Reindex() {
    m_SectionIndex.clear();
    m_SectionIndex.reserve(m_Sections.size());
    m_KeyIndex.assign(m_Sections.size(), {});
    for (std::size_t s = 0; s < m_Sections.size(); ++s) {
        m_SectionIndex.emplace(m_Sections[s].name, s);  // a repeated name keeps its first section
        m_KeyIndex[s].reserve(m_Sections[s].keys.size());
        for (std::size_t k = 0; k < m_Sections[s].keys.size(); ++k)
            m_KeyIndex[s].emplace(m_Sections[s].keys[k], k);
    }
}

HRESULT CProfileReader::FindSection(std::string_view name, const Section** section) const {
    std::lock_guard lock(m_Lock);
    std::size_t found = Find(name);
    if (section)
        *section = found == kNone ? nullptr : &m_Sections[found];
    return found == kNone ? PROFILE_NO_SECTION : S_OK;
}

HRESULT CProfileReader::FindKey(std::string_view sectionName, std::string_view key, const Section** section,
                                const std::string** value) const {
    std::lock_guard lock(m_Lock);
    std::size_t found = Find(sectionName);
    const std::string* foundValue = FindValue(found, key);
    if (section)
        *section = found == kNone ? nullptr : &m_Sections[found];
    if (value)
        *value = foundValue;
    if (found == kNone)
        return PROFILE_NO_SECTION;
    return foundValue ? S_OK : PROFILE_NO_KEY;
}

HRESULT CProfileReader::Load(const std::string& fileName) {
    std::string text;
    // A link planted in place of the file would bring a foreign file into the tree: it reads as empty
    // (and the next save replaces the link by the file).
    if (!platform::ReadWholeFile(fileName, text, true, platform::Links::Refuse))
        TraceMessage(" ProfileReader Load Fail. \r\n File:%s \r\n", fileName.c_str());
    return LoadText(fileName, text);
}

HRESULT CProfileReader::LoadText(const std::string& fileName, std::string_view text) {
    Sections sections = Parse(text);
    std::lock_guard lock(m_Lock);
    m_sFileName = fileName;
    m_Sections = std::move(sections);
    Reindex();
    std::lock_guard saveLock(m_SaveLock);
    m_nSavedVersion = ++m_nVersion;  // what was just read is what the file holds
    return S_OK;
}

}  // namespace VexNamespace
