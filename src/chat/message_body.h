#pragma once
// Message bodies: GBK text in which emoticons stand as codes of the face tables and pictures as
// 15-character tags "/~#>%08x<G~" (shown animated) or "/~#>%08x<B~" (still).
#include "chat/face_codes.h"
#include "platform/win_types.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kPictureTagLength = 15;
// MatchBodyCode's answer for a picture tag (it coincides with face 81; the tag text tells them apart).
inline constexpr int kPictureTagMatch = 81;
// User values from here up are picture ids; below, face indexes.
inline constexpr DWORD kFirstPictureId = 99;

// The code or picture tag that begins at `at` (where a "/" stands), tried against table in index
// order: the face index, kPictureTagMatch with the tag's 15 characters in tag, or -1. tag is empty
// unless a picture tag matched.
int MatchBodyCode(std::string_view at, const FaceCodeTable& table, std::string& tag);

enum class BodyRunKind : DWORD { Code = 0, Plain = 1 };
struct BodyRun {
    std::string text;
    BodyRunKind kind;
    bool operator==(const BodyRun&) const = default;
};

// Splits a body (without its font trailer) into plain runs and runs of one animated-face code or
// picture tag; codes of the still table stay in plain runs. TRUE when any plain run exists.
BOOL SplitTaggedText(std::string_view text, std::vector<BodyRun>& runs);

// Picture tags.
std::string MakePictureTag(DWORD id, bool animated);
// A run of 15 characters that starts "/~#>" and ends "<G~" or "<B~".
bool IsPictureTag(std::string_view text);
bool IsAnimatedPictureTag(std::string_view tag);
// The id of a tag's characters 4 to 11 read as hexadecimal, stopping at the first other character.
DWORD PictureTagId(std::string_view tag);

// The start of a body as one short line that names the message: pictures stand as "[图片]", animated
// faces as "[表情]", line breaks as blanks; cut on a whole character to at most maxBytes, with "…" when
// something was left out. Empty for a body without text, picture or face.
std::string MessageGist(std::string_view body, std::size_t maxBytes);
// A read notice's line names its message by this much of it: about twenty characters, enough to tell
// the messages of one conversation apart.
inline constexpr std::size_t kReadNoticeGistBytes = 40;
// A message's popup shows this much of it, its codes and tags as words.
inline constexpr std::size_t kNoticeGistBytes = 240;
