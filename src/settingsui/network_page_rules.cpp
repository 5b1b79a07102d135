/*
 * Checks and converts the network page's values as plain functions that touch neither controls nor
 * settings.
 */
#include "settingsui/network_page_rules.h"

#include <algorithm>
#include <cstdio>

int StoredBufferSize(int size)
{
    // Integer division drops the remainder: 17 becomes 24 / 8 * 8 = 24, while 16 becomes 23 / 8 *
    // 8 = 16.
    return (size + 7) / 8 * 8;
}

int StoredChunkSize(int size)
{
    // The entry range starts at 128, so 200 can be typed and is stored as 512.
    return size < 218 || size > 65536 ? 512 : size;
}

int StoredTryCount(int tries)
{
    return tries < 0 || tries > kHighestTryCount ? 10 : tries;
}

bool IsMulticastAddress(DWORD address)
{
    return address >= kLowestMulticastAddress && address <= kHighestMulticastAddress;
}

std::string PortChangeNotice(int port)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "端口已改为%d，下次启动程序时生效。\r\n"
                  "其他用户仍在原来的端口上，须改为同一端口才会出现在您的列表中。",
                  port);
    return text;
}

const char* NetworkChoiceError(bool fixedAddress, bool fixedMac, const std::string& trimmedMac)
{
    if (fixedAddress && fixedMac) return "您不能同时指定IP地址和MAC地址，只能两者选一或全不选！";
    if (!fixedMac) return nullptr;
    // Only the dashes are counted out; where they stand and whether the rest is hexadecimal is not checked.
    const auto dashes = std::count(trimmedMac.begin(), trimmedMac.end(), '-');
    // 00-12-34-56-78-AB has 17 characters, and without its 5 dashes 12 remain.
    if (trimmedMac.size() != 17 || trimmedMac.size() - static_cast<std::size_t>(dashes) != 12)
        return "MAC地址输入不正确，格式如 00-12-34-56-78-AB";
    return nullptr;
}
