/*
 * Recognises face codes and picture tags in a message body and turns a body into runs or a short
 * gist. MatchBodyCode decides what stands at a slash, SplitTaggedText walks the body with it, and
 * MessageGist builds its line from those runs. In GBK a slash byte cannot be the second half of a
 * character, so the search for it can work on raw bytes.
 */
#include "chat/message_body.h"

#include "common/string_helpers.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::string_view kTagOpening = "/~#>";
constexpr std::string_view kAnimatedTagEnd = "<G~";
constexpr std::string_view kStillTagEnd = "<B~";
// Four opening characters and eight id digits stand before the end mark.
constexpr std::size_t kTagEndAt = 12;

// The code's characters after its "/" stand right after `at`'s first character.
bool CodeMatchesAt(std::string_view at, std::string_view code)
{
    return at.size() >= code.size() && at.substr(1, code.size() - 1) == code.substr(1);
}

}  // namespace

bool IsPictureTag(std::string_view text)
{
    // The digits are not checked, and the text may go on past the tag, so the whole rest of a body
    // can be passed.
    if (text.size() < kPictureTagLength || !text.starts_with(kTagOpening)) return false;
    const std::string_view end = text.substr(kTagEndAt, 3);
    return end == kAnimatedTagEnd || end == kStillTagEnd;
}

bool IsAnimatedPictureTag(std::string_view tag)
{
    return IsPictureTag(tag) && tag.substr(kTagEndAt, 3) == kAnimatedTagEnd;
}

DWORD PictureTagId(std::string_view tag)
{
    // The digits 0000001f give 1, then 1 * 16 + 15 = 31. The tag must hold at least its four
    // opening characters, or substr throws.
    DWORD id = 0;
    for (const char c : tag.substr(kTagOpening.size(), 8)) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        id = id * 16 + static_cast<DWORD>(digit);
    }
    return id;
}

std::string MakePictureTag(DWORD id, bool animated)
{
    // 4 + 8 + 3 characters and the terminator fill the buffer exactly; a 32-bit id never needs
    // more than eight digits.
    char tag[kPictureTagLength + 1];
    std::snprintf(tag, sizeof tag, "/~#>%08x%s", static_cast<unsigned>(id),
                  animated ? kAnimatedTagEnd.data() : kStillTagEnd.data());
    return tag;
}

int MatchBodyCode(std::string_view at, const FaceCodeTable& table, std::string& tag)
{
    tag.clear();
    if (IsPictureTag(at)) {
        tag = at.substr(0, kPictureTagLength);
        return kPictureTagMatch;
    }
    // Where one code begins another, the lower index wins.
    for (int index = 0; index < kFaceCodeCount; ++index)
        if (CodeMatchesAt(at, table[index])) return index;
    return -1;
}

BOOL SplitTaggedText(std::string_view text, std::vector<BodyRun>& runs)
{
    runs.clear();
    bool anyPlain = false;
    auto addPlain = [&](std::string_view plain) {
        if (plain.empty()) return;
        runs.push_back({std::string(plain), BodyRunKind::Plain});
        anyPlain = true;
    };
    std::size_t pending = 0;
    std::string tag;
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', slash)) {
        const int index = MatchBodyCode(text.substr(slash), AnimatedFaceCodes, tag);
        // A slash that starts no code stays in the pending plain text.
        if (index < 0) {
            ++slash;
            continue;
        }
        addPlain(text.substr(pending, slash - pending));
        // Index 81 can mean a face or a picture tag; a filled tag settles which.
        const std::string code = tag.empty() ? std::string(AnimatedFaceCodes[index]) : tag;
        runs.push_back({code, BodyRunKind::Code});
        slash += code.size();
        pending = slash;
    }
    addPlain(text.substr(pending));
    return anyPlain ? TRUE : FALSE;
}

std::string MessageGist(std::string_view body, std::size_t maxBytes)
{
    std::vector<BodyRun> runs;
    SplitTaggedText(body, runs);
    std::string whole;
    for (const BodyRun& run : runs) {
        if (run.kind == BodyRunKind::Code) {
            whole += IsPictureTag(run.text) ? "[图片]" : "[表情]";
            continue;
        }
        for (const char c : run.text) {
            // Blanks in a row shrink to one and leading ones vanish, so CR LF "hi" TAB LF "you"
            // becomes "hi you".
            const bool blank = c == '\r' || c == '\n' || c == '\t' || c == ' ';
            if (!blank)
                whole += c;
            else if (!whole.empty() && whole.back() != ' ')
                whole += ' ';
        }
    }
    while (!whole.empty() && whole.back() == ' ')
        whole.pop_back();
    if (whole.size() <= maxBytes) return whole;
    constexpr std::string_view kMore = "…";
    std::string cut(maxBytes + 1, '\0');
    // Room for the mark is taken off first. The subtraction is unsigned, so maxBytes must not be
    // smaller than the mark.
    CopyStringN(cut.data(), whole.c_str(), static_cast<int>(maxBytes - kMore.size() + 1));
    cut.resize(std::strlen(cut.c_str()));
    return cut + std::string(kMore);
}
