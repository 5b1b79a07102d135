#include "mainwnd/plugin_user_pick.h"

// The picker window is not built yet: answer as a program without a main window does.
HRESULT SelectUsersForPlugin(const std::string& /*title*/, const std::string& /*preset*/,
                             const std::string& /*group*/, long /*count*/, bool /*extendedOnly*/,
                             std::string* result)
{
    if (result != nullptr) result->clear();
    return S_FALSE;
}
