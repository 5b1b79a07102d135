/*
 * Turns the skin part of the settings into an XML text and back. One table of element names and
 * settings members drives both directions: writing emits a decimal number per entry, and reading
 * looks up the same names and converts each text found. A tree picture travels as binary data in
 * the same document; on reading it becomes a new bitmap file that the settings then point to. The
 * numbers have to be taken before the picture is settled, because they decide whether a picture is
 * expected at all.
 */
#include "settingsui/skin_pack.h"

#include "common/file_helpers.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "common/xml_document.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
// Written as the root element and required on reading, so a changed name makes packs exported
// earlier unreadable.
constexpr char kRoot[] = "TovikSkin";
constexpr char kPictureElement[] = "TreeBmpPath";
// A tree picture larger than this is not taken from a pack.
constexpr int kMaxPictureBytes = 32 * 1024 * 1024;

// Each table entry sets exactly one of the two member pointers. StoredNumber and TakeNumber test
// colour first and otherwise follow number, so an entry with neither would go through a null
// member pointer.
struct PackValue {
    const char* name;
    COLORREF CSettings::*colour;  // or
    int CSettings::*number;
};

// In the order the pack holds them; the transparency values come last.
constexpr PackValue kValues[] = {
    {"ChatBkColor1", &CSettings::ChatBkColor1, nullptr},
    {"ChatWndEdgeClr", &CSettings::ChatWndEdgeClr, nullptr},
    {"ChatMsgWndFrameClr", &CSettings::ChatMsgWndFrameClr, nullptr},
    {"ChatBkColor2", &CSettings::ChatBkColor2, nullptr},
    {"ChatFontColor", &CSettings::ChatFontColor, nullptr},
    {"MainBarFrameColor", &CSettings::MainBarFrameColor, nullptr},
    {"MainBarLeftTopColor", &CSettings::MainBarLeftTopColor, nullptr},
    {"MainBarRightBtmColor", &CSettings::MainBarRightBtmColor, nullptr},
    {"MainBarRightBtm2Color", &CSettings::MainBarRightBtm2Color, nullptr},
    {"TreeNickClr", &CSettings::TreeNickClr, nullptr},
    {"TreeHostClr", &CSettings::TreeHostClr, nullptr},
    {"TreeSignClr", &CSettings::TreeSignClr, nullptr},
    {"TreeIPClr", &CSettings::TreeIPClr, nullptr},
    {"TreeTypeClr", &CSettings::TreeTypeClr, nullptr},
    {"TreeObjectGroupClr", &CSettings::TreeObjectGroupClr, nullptr},
    {"TreeUserClr", &CSettings::TreeUserClr, nullptr},
    {"TreeGroupClr", &CSettings::TreeGroupClr, nullptr},
    {"TreeSelFillClr", &CSettings::TreeSelFillClr, nullptr},
    {"TreeSelFrameClr", &CSettings::TreeSelFrameClr, nullptr},
    {"TreeFillClr", &CSettings::TreeFillClr, nullptr},
    {"TreeGradClr1", &CSettings::TreeGradClr1, nullptr},
    {"TreeGradClr2", &CSettings::TreeGradClr2, nullptr},
    {"TreeGradMode", nullptr, &CSettings::TreeGradMode},
    {"TreeBmpStretch", nullptr, &CSettings::TreeBmpStretch},
    {"TreeDefaultPic", nullptr, &CSettings::TreeDefaultPic},
    {"TreeBkStyle", nullptr, &CSettings::TreeBkStyle},
    {"MainOpacity", nullptr, &CSettings::MainOpacity},
    {"ChatOpacity", nullptr, &CSettings::ChatOpacity},
    {"MsgOpacity", nullptr, &CSettings::MsgOpacity},
    {"OtherOpacity", nullptr, &CSettings::OtherOpacity},
};

// Tells the percentages apart by member pointer, not by element name. A further transparency value
// has to be added here as well as to the table, or TakeNumber would store it without limits.
bool IsOpacity(const PackValue& value)
{
    return value.number == &CSettings::MainOpacity || value.number == &CSettings::ChatOpacity ||
           value.number == &CSettings::MsgOpacity || value.number == &CSettings::OtherOpacity;
}

// Colours go out as signed 32-bit numbers: 0xFF000000 is written as -16777216, and TakeNumber's
// cast back to COLORREF restores the same bits.
std::int32_t StoredNumber(const CSettings& settings, const PackValue& value)
{
    return value.colour != nullptr ? static_cast<std::int32_t>(settings.*value.colour) : settings.*value.number;
}

void TakeNumber(CSettings& settings, const PackValue& value, const std::string& text)
{
    // Text that does not begin with a number gives 0, and anything after the digits is ignored, so
    // "12px" counts as 12.
    const auto number = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
    if (value.colour != nullptr) {
        settings.*value.colour = static_cast<COLORREF>(number);
    } else if (IsOpacity(value)) {
        // A pack cannot make a window vanish: it gets at most what the transparency dialog allows.
        settings.*value.number = std::clamp(number, 0, kMaxOpacityPercent);
    } else {
        settings.*value.number = number;
    }
}

// Both values must agree before TreeBmpPath counts; the export and the import's fallback rely on
// this same test.
bool UsesOwnPicture(const CSettings& settings)
{
    return settings.TreeDefaultPic == 0 && settings.TreeBkStyle == 1;
}

// The picture's new file in the data folder's skin folder; empty when it cannot be written.
std::string StorePicture(const CSettings& settings, const std::vector<BYTE>& bytes)
{
    const std::string folder = JoinPathText(JoinPathText(PictureWorkFolder(&settings), "tovik"), "skin");
    if (!CreateFolderTree(folder)) return {};
    char name[32];
    // The id is padded to eight hex digits, so 0x1a2b gives "skin00001a2b.bmp", which fits the
    // buffer with its terminator.
    std::snprintf(name, sizeof name, "skin%08x.bmp", static_cast<unsigned>(MakeRandomId()));
    const std::string path = JoinPathText(folder, name);
    // Checked before anything is written: the path and its terminator must fit the settings field,
    // since a shortened path would name another file.
    if (path.size() >= sizeof settings.TreeBmpPath) return {};
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return WriteFileAtomically(path, data) ? path : std::string();
}

}  // namespace

std::string BuildSkinPackText(const CSettings& settings)
{
    CXmlDocument document;
    document.SetDoc(kDeclaration);
    document.AddElem(kRoot);
    document.IntoElem();
    for (const PackValue& value : kValues)
        document.AddElem(value.name, std::to_string(StoredNumber(settings, value)).c_str());
    const std::string picture(FixedFieldText(settings.TreeBmpPath));
    std::string bytes;
    // The tests run from cheap to costly, so the file is read only when the settings use it. If
    // one fails, the pack simply has no picture element.
    if (UsesOwnPicture(settings) && !picture.empty() && FileExists(picture) && ReadWholeFile(picture, bytes) &&
        !bytes.empty()) {
        document.AddElem(kPictureElement);
        document.SetBinaryData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    document.OutOfElem();
    return document.GetDoc();
}

SkinPackImport ReadSkinPackText(CSettings& settings, const std::string& text)
{
    SkinPackImport result;
    CXmlDocument document;
    // Both tests come before the first change, so a text that is no pack leaves the settings
    // untouched and read false.
    if (!document.SetDocText(text) || !document.FindElem(kRoot)) return result;
    result.read = true;
    // Must be taken before the loop below, which may overwrite the percentages.
    result.opacityBefore = OpacityPercentsOf(settings);
    document.IntoElem();
    for (const PackValue& value : kValues)
        if (document.FindElem(value.name)) TakeNumber(settings, value, document.GetData());

    std::string written;
    if (document.FindElem(kPictureElement)) {
        int length = 0;
        // The first call, without a buffer, only asks for the length, so the limit is checked
        // before memory is reserved.
        document.GetBinaryData(nullptr, &length);
        if (length > 0 && length <= kMaxPictureBytes) {
            std::vector<BYTE> bytes(static_cast<std::size_t>(length));
            // The second call may report a different length, so the buffer is cut to it before it
            // is stored.
            if (document.GetBinaryData(bytes.data(), &length) != 0 && length > 0) {
                bytes.resize(static_cast<std::size_t>(length));
                written = StorePicture(settings, bytes);
            }
        }
    }
    // When the values just taken ask for an own picture but none was stored, TreeDefaultPic
    // becomes 1, which makes UsesOwnPicture false. Otherwise the tree would be left relying on
    // whatever path was set before.
    if (!written.empty())
        CopyStringN(settings.TreeBmpPath, written.c_str(), static_cast<int>(sizeof settings.TreeBmpPath));
    else if (UsesOwnPicture(settings))
        settings.TreeDefaultPic = 1;
    document.OutOfElem();
    return result;
}
