#pragma once
// Protection of small secrets for the current user: AES-256-GCM under a random per-user secret kept in
// $XDG_CONFIG_HOME/tovik/user.secret (0600, made on first use). What is protected can be read back only
// with that file; any change to the protected bytes is detected.
#include "platform/win_types.h"

#include <span>
#include <string>
#include <vector>

// Flags the callers pass; the secret is always the user's own, whatever the flags say.
constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

// The description (GBK) travels with the protected bytes, authenticated but readable.
BOOL CryptProtectData(std::span<const BYTE> data, const char* description, DWORD flags,
                      std::vector<BYTE>& protectedData);
// FALSE (NTE_BAD_DATA) for bytes that were not protected with this user's secret or were changed.
BOOL CryptUnprotectData(std::span<const BYTE> protectedData, DWORD flags, std::vector<BYTE>& data);

// The file that holds the per-user secret.
std::string UserSecretPath();
