#pragma once
// Names that peers give to received files and folders. A name is used only as one plain component of a
// folder the user chose, so that nothing a peer sends can reach outside it. Names are GBK (GB18030) bytes.
#include <cstddef>
#include <string>
#include <string_view>

// Longest name kept, counted in the file system's UTF-8 bytes, with room left for the partial file's
// suffix and a "(n)" that makes a clashing name free.
inline constexpr std::size_t kMaxReceivedNameBytes = 230;

struct CheckedName {
    std::string name;      // one safe component, never empty
    bool changed = false;  // the peer's name was not safe as it stood
};

// Makes a peer's name one safe component. Every character that is '/' or '\', a control character, or
// no part of a well-formed GB18030 character becomes '_' (a double-byte character whose second byte is
// 0x5C stays: that byte is no separator),
// and so does a character that shows nothing or turns the text around it (a bidi control such as U+202E,
// a zero-width one such as U+200B); "." and ".." become "_" and "__"; an empty name becomes "_"; a name
// too long for the file system is shortened on a character boundary, its extension kept.
CheckedName CheckReceivedName(std::string_view name);

// A name from a peer's folder stream as GBK. A peer that writes UTF-8 has its names read as UTF-8 first,
// any other peer as GBK first; a name that is not well-formed there is read in the other encoding when it
// is well-formed in that one, and stays as its bytes came when it is in neither (CheckReceivedName then
// makes it safe and EscapedNameText shows it).
std::string DecodeReceivedName(std::string_view name, bool peerWritesUtf8);

// The peer's name as it can be shown to the user: bytes that are no well-formed character, and control
// characters, as "\xNN"; characters that show nothing or turn the text, as "\uNNNN".
std::string EscapedNameText(std::string_view name);
