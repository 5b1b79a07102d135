#pragma once
// Command words and option bits of sending messages and exchanging keys.
#include "platform/win_types.h"

constexpr DWORD kCommandGetPubKey = 0x72;
constexpr DWORD kCommandAnsPubKey = 0x73;
// A message with a receipt request (0x20 with 0x100).
constexpr DWORD kCommandMessageWithCheck = 0x120;

constexpr DWORD kOptionSealedReadCheck = 0x100200;
constexpr DWORD kOptionSealed = 0x200;
constexpr DWORD kOptionReadCheck = 0x100000;
// The read notice of a sealed message; its body is the message's packet number.
constexpr DWORD kCommandReadMessage = 0x30;
constexpr DWORD kOptionMultiRecipient = 0x800;
constexpr DWORD kOptionFileAttach = 0x200000;
constexpr DWORD kOptionEncrypted = 0x400000;
constexpr DWORD kOptionAutomatic = 0x8000000;
constexpr DWORD kOptionFromPlugin = 0x10000000;
