/*
 * Turns a 32-bit picture id into a file name and a path below the work folder's "tovik".
 * GetPictureFilePath builds such a path or searches the picture folders for an existing file, and
 * StorePictureFile copies a file in under the same kind of name.
 */
#include "common/picture_files.h"

#include "common/app_paths.h"
#include "common/path_helpers.h"
#include "common/settings.h"
#include "platform/file_system.h"

#include <cctype>
#include <cstdio>

namespace {

const char* ExtensionOfType(int type)
{
    // Any type other than GIF and JPEG counts as BMP.
    return type == kPictureGif ? ".gif" : type == kPictureJpeg ? ".jpg" : ".bmp";
}

// The extension brings its own dot: 0x1A2B with ".gif" gives "00001a2b.gif".
std::string IdFileName(DWORD id, const std::string& extension)
{
    char name[16];
    std::snprintf(name, sizeof name, "%08x", static_cast<unsigned>(id));
    return name + extension;
}

std::string PictureFolderPath(const std::string& workFolder, const std::string& folder)
{
    return JoinPathText(JoinPathText(workFolder, "tovik"), folder);
}

}  // namespace

std::string PictureWorkFolder(const CSettings* settings)
{
    // An empty folder in the settings falls back to the data root too.
    return settings && settings->SYSWORKDIR_STR[0] ? std::string(settings->SYSWORKDIR_STR) : GetDataRootFolder();
}

std::string PictureFileName(DWORD id, int type)
{
    return IdFileName(id, ExtensionOfType(type));
}

std::string GetPictureFilePath(const std::string& workFolder, DWORD id, int type, BOOL search,
                               const std::string& folder)
{
    const std::string name = PictureFileName(id, type);
    if (!search) return JoinPathText(PictureFolderPath(workFolder, folder), name);
    // The folder argument plays no part in a search.
    for (const char* each : {"CustomFace", "RecvFace", "SendFace"}) {
        const std::string path = JoinPathText(PictureFolderPath(workFolder, each), name);
        if (PathExists(path)) return path;
    }
    // The unsigned difference checks both ends at once, as an id below the base wraps to a huge
    // number. 0xF005 gives 5 and so "6.gif".
    if (type == kPictureGif && id - kBuiltInFaceIdBase < kBuiltInFaceIdCount) {
        const std::string face = std::to_string(id - kBuiltInFaceIdBase + 1) + ".gif";
        const std::string path = JoinPathText(PictureFolderPath(workFolder, "CustomFace"), face);
        if (PathExists(path)) return path;
    }
    return "";
}

int StorePictureFile(const std::string& workFolder, const std::string& source, DWORD id,
                     const std::string& extension, int folder)
{
    // In the order of PictureFolder's values, which is not the search order above.
    static const char* const kFolders[] = {"SendFace", "RecvFace", "CustomFace"};
    if (folder < 0 || folder > 2) return 0;
    std::string lower = extension;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string target = JoinPathText(PictureFolderPath(workFolder, kFolders[folder]), IdFileName(id, "." + lower));
    // Tested before the source is read, so the answer is 2 even when the source is missing.
    if (PathExists(target)) return 2;
    std::string bytes;
    return ReadWholeFile(source, bytes) && WriteFileAtomically(target, bytes) ? 1 : 0;
}
