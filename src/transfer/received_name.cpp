#include "transfer/received_name.h"

#include "common/path_helpers.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

std::string SafeReceivedName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return {};
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (IsGbkLeadByte(c) && i + 1 < name.size()) {
            ++i;  // the trail byte belongs to the character
            continue;
        }
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return {};
    }
    return name;
}

std::string ReceivedPathIn(const std::string& folder, const std::string& name)
{
    if (SafeReceivedName(name).empty()) return {};
    const std::string path = JoinPathText(folder, name);
    if (path.size() >= static_cast<std::size_t>(MAX_PATH)) return {};
    return path;
}
