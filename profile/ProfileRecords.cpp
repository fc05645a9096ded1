/*
 * Defines equality of the records as equality of every field, each compared exactly, so two
 * players whose hostnames differ only in letter case are unequal.
 */
#include "profile/ProfileRecords.h"

bool operator==(const _PROJECT_INFO& a, const _PROJECT_INFO& b) {
    return a.name == b.name && a.log_rec_path == b.log_rec_path && a.content_expire == b.content_expire;
}

bool operator==(const _HCONTENT& a, const _HCONTENT& b) {
    return a.hostname == b.hostname && a.description1 == b.description1 && a.description2 == b.description2 &&
           a.description3 == b.description3;
}

bool operator==(const _CCONTENT& a, const _CCONTENT& b) {
    return a.content_id == b.content_id && a.agent == b.agent && a.name == b.name &&
           a.duration == b.duration && a.description1 == b.description1;
}
