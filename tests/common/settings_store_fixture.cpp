/*
 * Lets tests plant registry data and inspect what a save left, below HKEY_CURRENT_USER. Each
 * helper opens its path through Key, which closes the handle again on return. A reader that cannot
 * open the path reports an empty list, false or "<missing>", so a test sees an absent key as an
 * ordinary result; the writers create the path and assert that the value was stored.
 */
#include "settings_store_fixture.h"

namespace {

struct Key {
    explicit Key(const std::string& path, bool create = false)
    {
        // A failed call leaves the handle null, which the readers test before use.
        if ((create ? RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &handle)
                    : RegOpenKey(HKEY_CURRENT_USER, path.c_str(), &handle)) != ERROR_SUCCESS)
            handle = nullptr;
    }
    ~Key()
    {
        if (handle != nullptr) RegCloseKey(handle);
    }
    HKEY handle = nullptr;
};

}  // namespace

std::vector<std::string> RegistryValueNames(const std::string& path)
{
    std::vector<std::string> names;
    Key key(path);
    char name[256];
    // The number of names found so far is the index of the next one. The size is reset each round
    // because the call overwrites it with the name's length.
    for (DWORD size = sizeof name;
         key.handle && RegEnumValue(key.handle, static_cast<DWORD>(names.size()), name, &size, nullptr,
                                    nullptr, nullptr) == ERROR_SUCCESS;
         size = sizeof name)
        names.emplace_back(name);
    return names;
}

std::vector<std::string> RegistrySubKeyNames(const std::string& path)
{
    std::vector<std::string> names;
    Key key(path);
    char name[256];
    for (DWORD size = sizeof name; key.handle && RegEnumKeyEx(key.handle, static_cast<DWORD>(names.size()),
                                                              name, &size) == ERROR_SUCCESS;
         size = sizeof name)
        names.emplace_back(name);
    return names;
}

bool RegistryHasValue(const std::string& path, const char* name)
{
    Key key(path);
    DWORD size = 0;
    return key.handle && RegQueryValueEx(key.handle, name, nullptr, nullptr, &size) == ERROR_SUCCESS;
}

std::string RegistryString(const std::string& path, const char* name)
{
    Key key(path);
    char text[1024] = {};
    // Holding back one byte of the zeroed buffer keeps the text terminated even if the stored
    // value has no NUL.
    DWORD size = sizeof text - 1;
    if (!key.handle ||
        RegQueryValueEx(key.handle, name, nullptr, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
        return "<missing>";
    return text;
}

void SetRegistryString(const std::string& path, const char* name, const std::string& text)
{
    Key key(path, true);
    ASSERT_EQ(RegSetValueEx(key.handle, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
}

void SetRegistryBinary(const std::string& path, const char* name, const std::vector<BYTE>& bytes)
{
    Key key(path, true);
    ASSERT_EQ(RegSetValueEx(key.handle, name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}
