#pragma once
// The texts of group command bodies before enciphering, and reading them back. Three forms:
//   marked   "QUNMSGMARK#%08x#payload"   (messages, joined, left, record)
//   short    "%08x|#"                    (invitation, removal)
//   id list  "QUNMSGMARK#" + "%08x#" per group   (list query and answer)
// Bodies come from peers: every reader is bounded by the text it is given.
#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr char kGroupBodyMarker[] = "QUNMSGMARK";
// The group texts are enciphered into, and deciphered within, 16384 bytes.
inline constexpr int kGroupTextRoom = 16384;

std::string FormatMarkedBody(DWORD groupId, std::string_view payload);
std::string FormatShortBody(DWORD groupId);

// An id list grows one "%08x#" at a time while it stays below 16384 characters.
class GroupIdList {
public:
    GroupIdList();
    // FALSE when the id no longer fits and was left out.
    BOOL Append(DWORD groupId);
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

// A marked body: the id (0 when unreadable, which makes the packet ignored) and the payload.
struct MarkedBody {
    DWORD groupId = 0;
    std::string_view payload;
};

// What follows the group id: everything (a message keeps its '#'), or up to the next '#' (a
// departure text).
enum class PayloadEnd { kWhole, kAtHash };

// FALSE for a wrong marker or id 0.
BOOL ReadMarkedBody(std::string_view text, PayloadEnd end, MarkedBody* body);
// The first piece of a short body read as a hexadecimal id; FALSE when there is no piece.
BOOL ReadShortBody(std::string_view text, DWORD* groupId);
// The ids of an id list (its pieces of exactly 8 characters); FALSE with fewer than 2 pieces or a
// first piece other than the marker.
BOOL ReadIdList(std::string_view text, std::vector<DWORD>* groupIds);

// A hexadecimal number read as strtoul does from the start (stopping at the first other character,
// 0 when nothing is readable), held to 32 bits.
DWORD ReadHexId(std::string_view text);
