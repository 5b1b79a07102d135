/*
 * Adds a face to the user's collection and deletes it again, keeping picture, thumbnail and
 * face.xml entry in step. AddCustomFace stores the picture first, through StoreChatPicture for a
 * known id or StoreChosenFile for a new one, then builds the thumbnail from the stored copy and
 * writes the index entry last. DeleteCustomFace goes the other way: the entry goes first, then the
 * files.
 */
#include "media/custom_faces.h"

#include "common/bitmap_files.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "common/string_helpers.h"
#include "media/face_index.h"
#include "platform/file_system.h"
#include "platform/message_box.h"

#include <algorithm>

namespace {

constexpr char kFailedTitle[] = "增加失败";

// Both types are looked up because an id stands for one face, whichever format its picture has.
bool HasFacePicture(const std::string& workFolder, DWORD id)
{
    return PathExists(GetPictureFilePath(workFolder, id, kPictureGif, FALSE, "CustomFace")) ||
           PathExists(GetPictureFilePath(workFolder, id, kPictureBmp, FALSE, "CustomFace"));
}

// Returns FALSE in every case, so that a caller can report and leave in one statement; the text
// appears only when the request asks for messages.
BOOL Fail(const CustomFaceAdd& request, const char* text)
{
    if (request.showMessages) MessageBox(nullptr, text, kFailedTitle, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

// Stores the picture of a chat under its id; the face's extension, or "" (after its message) on failure.
std::string StoreChatPicture(const std::string& workFolder, const CustomFaceAdd& request, std::string& source)
{
    std::string extension = "gif";
    // The GIF is looked for first and the BMP only when that path comes back empty. source is also
    // the caller's variable, so the path found here is the one deleteSource later removes.
    source = GetPictureFilePath(workFolder, request.id, kPictureGif, TRUE, "");
    if (source.empty()) {
        extension = "bmp";
        source = GetPictureFilePath(workFolder, request.id, kPictureBmp, TRUE, "");
    }
    if (source.empty()) {
        Fail(request, "未找到相应的表情文件!");
        return "";
    }
    if (StorePictureFile(workFolder, source, request.id, extension, kCustomFaceFolder) == 0) {
        Fail(request, "增加至自定义表情时出错!");
        return "";
    }
    return extension;
}

// Copies (a JPEG: converts to BMP) the chosen file under the id; the face's extension.
std::string StoreChosenFile(const std::string& workFolder, DWORD id, const std::string& source)
{
    // Lower case first, so that a file ending in ".JPG" also takes the JPEG branch.
    const std::string extension = MakeLowerAscii(GetPathExtension(source));
    const bool jpeg = extension == "jpg";
    const std::string stored = jpeg ? "bmp" : extension;
    const std::string target = JoinPathText(CustomFaceFolderOf(workFolder), PictureFileName(id, kPictureGif));
    // The name is built for a GIF and its last three characters are exchanged: for a .jpg source
    // "gif" becomes "bmp", matching the converted content.
    const std::string path = target.substr(0, target.size() - 3) + stored;
    // What went wrong here shows when the stored picture is read back.
    std::string bytes;
    if (jpeg) SaveBitmapToBmpFile(LoadJpegFile(source), path);
    else if (ReadWholeFile(source, bytes)) WriteFileAtomically(path, bytes);
    return stored;
}

}  // namespace

BOOL AddCustomFace(const std::string& workFolder, const CustomFaceAdd& request)
{
    CreateFolderTree(CustomFaceFolderOf(workFolder));
    DWORD id = request.id;
    std::string source = request.sourcePath;
    std::string extension;
    if (id == 0) {
        if (source.empty()) return FALSE;
        // 0 is the mark for "no id yet" and an id with a picture is taken, so both are drawn
        // again.
        do id = MakeRandomId();
        while (id == 0 || HasFacePicture(workFolder, id));
        extension = StoreChosenFile(workFolder, id, source);
    } else {
        // A chat picture keeps its own id, so a second add of the same picture is refused here
        // before anything is stored.
        if (HasFacePicture(workFolder, id)) return Fail(request, "该表情已经存在!");
        extension = StoreChatPicture(workFolder, request, source);
        if (extension.empty()) return FALSE;
    }
    if (request.deleteSource) RemovePath(source);
    const int kind = extension == "bmp" ? kPictureBmp : kPictureGif;
    const std::string picture = GetPictureFilePath(workFolder, id, kind, FALSE, "CustomFace");
    CustomFaceRecord face = MakeFaceRecord(id, kind == kPictureBmp ? "bmp" : "gif", request.tip);
    // The thumbnail is made from the stored file and not from the source, so a copy or conversion
    // that failed gives a null image and ends the add.
    const QImage thumbnail = FaceThumbnailOf(picture);
    if (thumbnail.isNull()) return Fail(request, "增加至自定义表情出错!");
    if (!SaveBitmapToBmpFile(thumbnail, JoinPathText(CustomFaceFolderOf(workFolder), face.fixed)))
        return Fail(request, "增加至自定义表情出错.");
    const std::string indexPath = FaceIndexPathOf(workFolder);
    // The index must exist already; it is not created here.
    if (!PathExists(indexPath)) return Fail(request, "未找到face.xml文件.");
    FaceIndex index;
    // Leaving here keeps an unreadable index from being overwritten by one that holds only the new
    // face.
    if (!ReadFaceIndex(indexPath, index)) return Fail(request, "face.xml文件不正确.");
    index.faces.push_back(std::move(face));
    WriteFaceIndex(indexPath, index.faces);
    if (request.showMessages) MessageBox(nullptr, "已成功添加至表情库!", "增加成功", MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

BOOL DeleteCustomFace(const std::string& workFolder, DWORD id)
{
    const std::string indexPath = FaceIndexPathOf(workFolder);
    if (!PathExists(indexPath)) return FALSE;
    FaceIndex index;
    // When the index can't be read its entry stays, but the files below are removed all the same
    // and the result is TRUE.
    if (ReadFaceIndex(indexPath, index)) {
        const auto face = std::find_if(index.faces.begin(), index.faces.end(),
                                       [id](const CustomFaceRecord& f) { return f.id == id; });
        if (face != index.faces.end()) {
            index.faces.erase(face);
            WriteFaceIndex(indexPath, index.faces);
        }
    }
    const std::string folder = CustomFaceFolderOf(workFolder);
    // The id does not tell the format, so both names are tried.
    for (const int type : {kPictureGif, kPictureBmp})
        RemovePath(GetPictureFilePath(workFolder, id, type, FALSE, "CustomFace"));
    // The thumbnail's name is rebuilt from the first eight characters of the picture's name, so it
    // is found even without an index entry.
    RemovePath(JoinPathText(folder, PictureFileName(id, kPictureGif).substr(0, 8) + "fixed.bmp"));
    return TRUE;
}
