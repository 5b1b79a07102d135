#pragma once
// The upgrade check over the upgrade-information page: whether a version newer than the running
// program is announced (with its download address and the list of changes), today's messages, and
// the links to show in chat windows. Window-free; the main window runs it on a worker thread.
#include "platform/date_time.h"
#include "platform/win_types.h"

#include <atomic>
#include <string>
#include <vector>

struct UpgradeNewsLink {
    DWORD id = 0;
    std::string caption;
    std::string address;
};

struct UpgradeFindings {
    bool newer = false;
    std::string address;  // where the new version is downloaded
    std::string changes;  // "1、...\r\n2、...\r\n"
    std::vector<std::string> todayMessages;  // whole lines, "|#*#|"-separated
    std::vector<UpgradeNewsLink> links;
};

// The walk over the page's text lines. visitedLinks is the settings' history of opened links ("id|"
// items); null takes every link in its time window.
UpgradeFindings ParseUpgradeLines(const std::vector<std::string>& lines, const DateTime& programTime,
                                  const DateTime& now, const std::string* visitedLinks);

// The local time the running program was last written; the zero date when it cannot be read.
DateTime ProgramFileTime(const std::string& programPath);

// The whole check: the addresses in turn (empty ones skipped) until one yields the notice block, which
// is written to "tovik_Upgrade.txt" in the temporary folder and walked. cancel ends a fetch under way.
UpgradeFindings RunUpgradeCheck(const std::vector<std::string>& addresses, const DateTime& programTime,
                                const DateTime& now, const std::string* visitedLinks,
                                const std::atomic<bool>* cancel = nullptr);
