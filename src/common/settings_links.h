#pragma once
// What the settings load and save hand to, or take from, the parts of the program above the common
// library: the application object's chat-log switches and send key, its group rooms, the plug-ins'
// configuration data and the schedule panel. Those parts register the links they serve at start-up;
// a link that is not registered is skipped.
#include "platform/win_types.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CByteBuffer;

// A group room's record as the group subsystem keeps it: the room's 32-bit id in its first four bytes
// (little-endian), the rest opaque to the settings.
inline constexpr std::size_t kGroupRecordSize = 616;
using GroupRecordBytes = std::array<BYTE, kGroupRecordSize>;

struct SettingsLinks {
    std::function<void(int sendMsgEnter)> setSendKey;
    std::function<void(BOOL on)> setSaveChatLog;
    std::function<void(const std::string& path)> setChatLogPath;

    // Load: the id map is emptied first; each stored room is offered (the receiver appends it unless a
    // room with its id is listed, resets its unread count and enters its id text), and each stored
    // member is entered as key "%08x<identity>" with value "%08x".
    std::function<void()> clearGroupIdMap;
    std::function<void(const GroupRecordBytes& record)> addGroupRoom;
    std::function<void(const std::string& key, const std::string& value)> addGroupMember;
    // Save: the rooms of both lists, first list first, and the membership map.
    std::function<std::vector<GroupRecordBytes>()> groupRooms;
    std::function<std::map<std::string, std::string>()> groupMembers;

    // The plug-ins' configuration data set, filled from or written into the stored byte stream; absent
    // while there is no data set.
    std::function<void(CByteBuffer& stream)> loadPluginConfig;
    std::function<void(CByteBuffer& stream)> savePluginConfig;

    // Load: the stored reminder and day-note maps (CLOCK_STR, PLAN_STR), handed over once read.
    std::function<void(const std::map<std::string, std::string>& clocks,
                       const std::map<std::string, std::string>& plans)>
        loadScheduleMaps;
    // The schedule panel's reminder and day-note maps; false while there is no schedule panel.
    std::function<bool(std::map<std::string, std::string>& clocks, std::map<std::string, std::string>& plans)>
        scheduleMaps;
};

// Registered once by the application object; tests replace them freely.
void SetSettingsLinks(SettingsLinks links);
const SettingsLinks& GetSettingsLinks();
