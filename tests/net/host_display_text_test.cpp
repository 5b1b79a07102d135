/*
 * Checks the line shown for a host and the test for two records being the same host. The line is
 * built from a BuddyRecord and two settings: a name, an optional marker, then group, host and
 * address in parentheses. MakeRecord supplies the records, and each case changes only what it is
 * about.
 */
#include "net/host_display_text.h"

#include "common/settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>

namespace {

// The copies are unbounded, so each text must fit its field with the terminator. The address is
// the same for every record.
BuddyRecord MakeRecord(const char* user, const char* host, const char* nickname, const char* group,
                       DWORD status)
{
    BuddyRecord record;
    std::strcpy(record.userName, user);
    std::strcpy(record.hostName, host);
    std::strcpy(record.displayName, nickname);
    std::strcpy(record.peerGroup, group);
    record.status = status;
    inet_pton(AF_INET, "198.18.0.7", &record.address);
    return record;
}

}  // namespace

TEST(HostDisplayText, NameMarkerGroupHostAndAddress)
{
    struct Case {
        const char* nickname;
        const char* group;
        DWORD status;
        int nicknameAlone;
        int showAddress;
        const char* expected;
    };
    // An empty nickname gives way to the user name, and an empty group goes together with its
    // slash. The star follows bit 0x100 of the status: 0x101 shows it, 0x200 does not.
    const Case cases[] = {
        {"", "", 0, 1, 0, "li (pc7)"},
        {"小李", "", 0, 1, 0, "小李 (pc7)"},
        {"小李", "", 0, 0, 0, "小李[li] (pc7)"},
        {"小李", "研发部", 0, 1, 0, "小李 (研发部/pc7)"},
        {"", "", 0x100, 1, 0, "li *(pc7)"},
        {"小李", "研发部", 0x101, 0, 1, "小李[li] *(研发部/pc7/198.18.0.7)"},
        {"", "", 0x200, 1, 1, "li (pc7/198.18.0.7)"},
    };
    for (const Case& c : cases) {
        CSettings settings;
        settings.NICKNAMECHECK_STR = c.nicknameAlone;
        settings.IPADDRCHECK_STR = c.showAddress;
        EXPECT_EQ(FormatHostDisplayText(settings, MakeRecord("li", "pc7", c.nickname, c.group, c.status)),
                  c.expected);
    }
}

TEST(HostDisplayText, FieldsWithoutTerminatorAreReadToTheirEnd)
{
    CSettings settings;
    settings.NICKNAMECHECK_STR = 1;
    settings.IPADDRCHECK_STR = 0;
    BuddyRecord record = MakeRecord("li", "", "", "", 0);
    // Filling all 50 bytes leaves no terminator, so a reader that looked for one would run on into
    // the next member.
    std::memset(record.hostName, 'h', sizeof record.hostName);
    EXPECT_EQ(FormatHostDisplayText(settings, record), "li (" + std::string(50, 'h') + ")");
}

TEST(IsSameHostId, HostAndUserNameIgnoringAsciiCase)
{
    const BuddyRecord a = MakeRecord("Li", "PC7", "", "", 0);
    struct Case {
        const char* user;
        const char* host;
        bool same;
    };
    // Both names must match whole: "lin" guards against comparing only a prefix, and an empty user
    // name is no wildcard.
    for (const Case& c : {Case{"li", "pc7", true}, Case{"LI", "Pc7", true}, Case{"li", "pc8", false},
                          Case{"lin", "pc7", false}, Case{"", "pc7", false}}) {
        BuddyRecord b = MakeRecord(c.user, c.host, "", "", 0);
        b.address = a.address + 1;  // the address plays no part
        EXPECT_EQ(IsSameHostId(a, b) != FALSE, c.same) << c.user << "@" << c.host;
    }
}
