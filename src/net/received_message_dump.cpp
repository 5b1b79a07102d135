/*
 * Appends received messages as text lines to the file an environment variable names, opening and
 * closing it for each message.
 */
#include "net/received_message_dump.h"

#include "platform/text_encoding.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The static keeps the first result, so later changes to the variable have no effect.
const char* DumpPath()
{
    static const char* const path = std::getenv("TOVIK_RECEIVED_MESSAGE_DUMP");
    return path;
}

}  // namespace

bool ReceivedMessageDumpWanted()
{
    return DumpPath() != nullptr && *DumpPath() != '\0';
}

void AppendReceivedMessageDump(DWORD address, DWORD command, BOOL readable, const char* text)
{
    if (!ReceivedMessageDumpWanted() || text == nullptr) return;
    const char* path = DumpPath();
    std::string line;
    // Escaping works byte by byte before the conversion: GBK trail bytes start at 0x40, so no line
    // break byte can be half of a character.
    for (const char* c = text; *c != '\0'; ++c)
        line += *c == '\n' ? std::string("\\n") : *c == '\r' ? std::string("\\r") : std::string(1, *c);
    in_addr sender{};
    sender.s_addr = address;
    line = std::string(inet_ntoa(sender)) + '\t' + std::to_string(command) + '\t' + (readable ? "1" : "0") +
           '\t' + GbkToUtf8(line) + '\n';
    if (FILE* file = std::fopen(Utf8ToGbk(path).c_str(), "ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}
