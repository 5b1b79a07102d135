/*
 * Writes the host list and the rows of a buddy view to files named by two environment variables.
 * The Wanted functions tell whether a dump is asked for; each writer looks its own path up again
 * and does nothing without one.
 */
#include "mainwnd/host_list_dump.h"

#include "net/buddy_list.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <string>

namespace {

const char* PathFrom(const char* variable)
{
    const char* path = std::getenv(variable);
    // A variable set to nothing counts as not set.
    return path != nullptr && *path != '\0' ? path : nullptr;
}

const char* DumpPath()
{
    return PathFrom("TOVIK_HOST_LIST_DUMP");
}

const char* ViewDumpPath()
{
    return PathFrom("TOVIK_BUDDY_VIEW_DUMP");
}

}  // namespace

bool HostListDumpWanted()
{
    // True for either dump, so one check covers both; WriteHostListDump still writes only when its
    // own variable is set.
    return DumpPath() != nullptr || BuddyViewDumpWanted();
}

bool BuddyViewDumpWanted()
{
    return ViewDumpPath() != nullptr;
}

void WriteBuddyViewDump(const std::vector<std::string>& rows)
{
    const char* path = ViewDumpPath();
    if (path == nullptr) return;
    std::string text;
    for (const std::string& row : rows)
        text += row + '\n';
    WriteFileAtomically(Utf8ToGbk(path), GbkToUtf8(text));
}

void WriteHostListDump(const CBuddyList& list)
{
    const char* path = DumpPath();
    if (path == nullptr) return;
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i) {
        const BuddyRecord* buddy = list.GetAt(i);
        in_addr address{};
        address.s_addr = buddy->address;
        // The std::string copies inet_ntoa's static buffer; the port is the low 16 bits, in
        // network order.
        text += std::string(inet_ntoa(address)) + '\t' + std::to_string(ntohs(buddy->port & 0xFFFF)) + '\t' +
                buddy->userName + '\t' + buddy->hostName + '\t' + buddy->displayName + '\t' +
                buddy->peerGroup + '\t' + std::to_string(buddy->announcedHeadIcon) + '\t' +
                std::to_string(buddy->status) + '\t' + buddy->identity + '\t' +
                std::to_string(buddy->extensionLevel) + '\n';
    }
    WriteFileAtomically(Utf8ToGbk(path), GbkToUtf8(text));
}
