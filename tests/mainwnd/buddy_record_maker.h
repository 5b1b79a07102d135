/*
 * Turns a short description of a buddy into a filled BuddyRecord, so that a test names only the
 * fields it cares about.
 */
#pragma once
// Buddy records for the view tests.
#include "net/buddy_record.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>

// Designated initializers must follow the order of these members, so moving one breaks the tests
// that name them.
struct BuddySpec {
    std::string name{};  // display name
    std::string host{};
    std::string user{};
    std::string ip{};
    std::string peerGroup{};
    std::string localGroup = "我的好友";
    DWORD options = 0;
    LONG level = kBuddyLevel;
};

inline BuddyRecord MakeBuddy(const BuddySpec& spec)
{
    BuddyRecord record;
    // Longer texts are cut, and the last byte of each array is never written here.
    std::strncpy(record.displayName, spec.name.c_str(), sizeof record.displayName - 1);
    std::strncpy(record.hostName, spec.host.c_str(), sizeof record.hostName - 1);
    std::strncpy(record.userName, spec.user.c_str(), sizeof record.userName - 1);
    std::strncpy(record.peerGroup, spec.peerGroup.c_str(), sizeof record.peerGroup - 1);
    std::strncpy(record.localGroup, spec.localGroup.c_str(), sizeof record.localGroup - 1);
    record.address = inet_addr(spec.ip.empty() ? "198.18.0.1" : spec.ip.c_str());
    record.port = htons(2425);  // the usual port, where a memo entry stored without one holds
    record.optionBits = spec.options;
    record.level = spec.level;
    record.extensionLevel = 4;
    return record;
}
