#pragma once
// Command words and option bits of the protocol as the engine and the windows use them. The command
// is the low byte of the command word; the option bits lie above it.
#include "platform/win_types.h"

constexpr DWORD kCommandMask = 0xFF;

// Presence.
constexpr DWORD kCommandBrEntry = 0x01;
constexpr DWORD kCommandBrExit = 0x02;
constexpr DWORD kCommandAnsEntry = 0x03;
constexpr DWORD kCommandBrAbsence = 0x04;

// Messages and their notices.
constexpr DWORD kCommandRecvMsg = 0x21;
// The read notice of a sealed message; its body is the message's packet number.
constexpr DWORD kCommandReadMessage = 0x30;
constexpr DWORD kCommandSendAbsenceInfo = 0x51;
// A message with a receipt request (0x20 with 0x100).
constexpr DWORD kCommandMessageWithCheck = 0x120;

// Key exchange.
constexpr DWORD kCommandGetPubKey = 0x72;
constexpr DWORD kCommandAnsPubKey = 0x73;

// Options.
constexpr DWORD kOptionAbsence = 0x100;  // on presence commands: the sender is away
constexpr DWORD kOptionSealed = 0x200;
constexpr DWORD kOptionMultiRecipient = 0x800;
constexpr DWORD kOptionDialUp = 0x10000;
constexpr DWORD kOptionReadCheck = 0x100000;
constexpr DWORD kOptionSealedReadCheck = 0x100200;
constexpr DWORD kOptionEncrypted = 0x400000;
constexpr DWORD kOptionPlainClientsOnly = 0x2000000;  // meant for plain IPMSG clients only
constexpr DWORD kOptionAutomatic = 0x8000000;         // sent by the program, not typed by the user
constexpr DWORD kOptionFromPlugin = 0x10000000;
