#include "net/share_password_guard.h"

bool SharePasswordGuard::Check(std::uint32_t address, const std::string& given, const std::string& stored,
                               DWORD now)
{
    if (m_wrong.Spent(address, now)) return false;
    if (given == stored) return true;
    m_wrong.Allow(address, now);
    return false;
}
