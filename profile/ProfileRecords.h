// Public: the records of the profile store. Every text is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One project of the main profile.
struct _PROJECT_INFO {
    std::string name;
    std::string log_rec_path;         // the working folder: where the collection service keeps its log tree
    std::int32_t content_expire = 0;  // the status period in minutes
};

/// One player of a player profile; `hostname` is its key.
struct _HCONTENT {
    std::string hostname;
    std::string description1;
    std::string description2;
    std::string description3;
};

/// One content of a content profile; `content_id` is its key.
struct _CCONTENT {
    std::string content_id;
    std::string agent;
    std::string name;           // the content's file name
    std::int32_t duration = 0;  // seconds, 0 to 86400
    std::string description1;
};

/// The summary section of a profile with its column titles (a content profile uses only description1).
struct ProfileSummary {
    std::string project;
    std::int32_t version = 0;
    std::int32_t description_count = 0;
    std::string description1;
    std::string description2;
    std::string description3;
};

/// The entries of one project, kept in memory for the whole run of the desktop application.
struct _QM_PROJECT {
    std::vector<_HCONTENT> players;
    std::vector<_CCONTENT> contents;
};

/// Which of a project's two profiles.
enum class ProfileKind { Player, Content };

inline const std::string& EntryKey(const _HCONTENT& entry) {
    return entry.hostname;
}
inline const std::string& EntryKey(const _CCONTENT& entry) {
    return entry.content_id;
}

bool operator==(const _PROJECT_INFO& a, const _PROJECT_INFO& b);
bool operator==(const _HCONTENT& a, const _HCONTENT& b);
bool operator==(const _CCONTENT& a, const _CCONTENT& b);
