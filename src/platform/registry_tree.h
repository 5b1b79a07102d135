#pragma once
// The in-memory form of a registry key tree, and its file form. Names are GBK; they are compared
// without regard to ASCII case (the trail byte of a double-byte character is never folded).
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Keys nest at most this deep below a tree's root; deeper keys are refused and deeper files are damaged.
constexpr int kMaxRegistryDepth = 512;

struct RegistryValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};

struct RegistryKeyNode {
    std::string name;
    std::vector<RegistryValue> values;                      // in the order first set
    std::vector<std::unique_ptr<RegistryKeyNode>> subKeys;  // ordered by name, ASCII case ignored

    RegistryKeyNode* FindSubKey(std::string_view subName) const;
    // The existing sub-key of that name, or a new one.
    RegistryKeyNode* AddSubKey(std::string_view subName);
    bool RemoveSubKey(std::string_view subName);

    const RegistryValue* FindValue(std::string_view valueName) const;
    void SetValue(std::string_view valueName, DWORD type, std::string data);
    bool RemoveValue(std::string_view valueName);
};

// <0, 0, >0 as strcmp, with ASCII letters compared as upper case.
int CompareNamesIgnoringCase(std::string_view a, std::string_view b);

// The names of a '\'-separated key path, empty ones dropped ("a\\b\" gives a, b).
std::vector<std::string> SplitKeyPath(std::string_view path);

// The file form of the tree below root (root's own name is not kept), and back. Parsing fails on
// anything but a complete, consistent file and then leaves root untouched.
std::string SerializeKeyTree(const RegistryKeyNode& root);
bool ParseKeyTree(std::string_view bytes, RegistryKeyNode& root);

// The form of a key saved to a file of the user's choice: the file form above behind a line with the
// SHA-256 of it, so that a file changed anywhere, not only cut short, is refused. Parsing leaves root
// untouched unless the whole file checks.
std::string SerializeSavedKey(const RegistryKeyNode& root);
bool ParseSavedKey(std::string_view bytes, RegistryKeyNode& root);
