/*
 * Moves the tree's look between the settings and a TreeStyleValues, so the dialog can edit a copy
 * and its opener can keep another for undoing. One table of member pointers links each colour
 * index to its setting, and reading and storing both go through it. Storing also checks the
 * picture file and falls back to the built-in picture, whereas restoring writes the remembered
 * values without that check.
 */
#include "settingsui/tree_style_values.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "common/file_helpers.h"

namespace {

// The order must match TreeStyleValues::colours and the dialog's labels. Swapping two entries
// would exchange those colours in the settings without any error.
constexpr COLORREF CSettings::*kColours[kTreeStyleColourCount] = {
    &CSettings::TreeGradClr1, &CSettings::TreeGradClr2,  &CSettings::TreeFillClr,
    &CSettings::TreeSelFrameClr, &CSettings::TreeSelFillClr, &CSettings::TreeNickClr,
    &CSettings::TreeHostClr,  &CSettings::TreeIPClr,     &CSettings::TreeSignClr,
    &CSettings::TreeTypeClr,  &CSettings::TreeUserClr,   &CSettings::TreeGroupClr,
    &CSettings::TreeObjectGroupClr,
};

// An empty path does not count as missing, since no picture of the user's own is named then.
bool PictureMissing(const CSettings& settings)
{
    const std::string path(FixedFieldText(settings.TreeBmpPath));
    return !path.empty() && FileExists(path) == FALSE;
}

void StoreColours(CSettings& settings, const TreeStyleValues& values)
{
    for (int i = 0; i < kTreeStyleColourCount; ++i)
        settings.*kColours[i] = values.colours[i];
    settings.NoShowHostIfMemo = values.hideHostIfMemo;
}

}  // namespace

TreeStyleValues DefaultTreeStyleValues()
{
    TreeStyleValues values;
    // The struct itself starts with stretch 1, but the defaults tile the picture; the other fields
    // keep their initial values.
    values.stretch = 0;
    // A COLORREF holds blue, green and red from high to low byte, so 0xFF0000 is pure blue and
    // 0x800000 dark blue.
    values.colours = {0xFFFFFF, 0xF8EBC4, 0xFFFFFF, 0xC6A88B, 0xFEE9CE, 0x000000, 0x800000,
                      0xFF8080, 0x808080, 0xFF0000, 0x404000, 0x400040, 0xA27A00};
    return values;
}

TreeStyleValues TreeStyleValuesOf(const CSettings& settings)
{
    TreeStyleValues values;
    values.style = settings.TreeBkStyle;
    values.builtInPicture = settings.TreeDefaultPic;
    values.picturePath = std::string(FixedFieldText(settings.TreeBmpPath));
    values.stretch = settings.TreeBmpStretch;
    values.gradientMode = settings.TreeGradMode;
    for (int i = 0; i < kTreeStyleColourCount; ++i)
        values.colours[i] = settings.*kColours[i];
    values.hideHostIfMemo = settings.NoShowHostIfMemo;
    return values;
}

void ReplaceMissingTreePicture(CSettings& settings)
{
    if (!PictureMissing(settings)) return;
    settings.TreeDefaultPic = 1;
    settings.TreeBmpStretch = 1;
}

bool StoreTreeStyleValues(CSettings& settings, const TreeStyleValues& values)
{
    settings.TreeBkStyle = values.style;
    settings.TreeDefaultPic = values.builtInPicture;
    // The terminating zero needs a place: with the 260-byte field a path of 259 bytes is taken,
    // while one of 260 leaves the stored path as it was.
    if (values.picturePath.size() < sizeof settings.TreeBmpPath)
        CopyStringN(settings.TreeBmpPath, values.picturePath.c_str(), static_cast<int>(sizeof settings.TreeBmpPath));
    settings.TreeBmpStretch = values.stretch;
    settings.TreeGradMode = values.gradientMode;
    // Tests the path now in the settings, so it has to follow the copy above. The path is kept
    // even when the file is missing, which lets the caller name it in the message.
    const bool missing = PictureMissing(settings);
    if (missing) {
        settings.TreeDefaultPic = 1;
        settings.TreeBmpStretch = 1;
    }
    StoreColours(settings, values);
    return !missing;
}

void RestoreTreeStyleValues(CSettings& settings, const TreeStyleValues& remembered)
{
    settings.TreeBkStyle = remembered.style;
    settings.TreeDefaultPic = remembered.builtInPicture;
    CopyStringN(settings.TreeBmpPath, remembered.picturePath.c_str(), static_cast<int>(sizeof settings.TreeBmpPath));
    settings.TreeBmpStretch = remembered.stretch;
    settings.TreeGradMode = remembered.gradientMode;
    StoreColours(settings, remembered);
}
