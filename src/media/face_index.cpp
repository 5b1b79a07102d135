/*
 * Keeps the list of custom faces in an XML index below the work folder and makes the still
 * thumbnails that go with them. EnsureFaceIndex creates an empty index where none exists,
 * ReadFaceIndex turns it into records, and WriteFaceIndex writes the whole list anew, leaving out
 * records marked as deleted. MakeFaceRecord derives the file names of a new face from its id.
 * Nothing is remembered between calls; the caller holds the records and passes them back for
 * writing.
 */
#include "media/face_index.h"

#include "common/bitmap_files.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/xml_document.h"
#include "platform/file_system.h"
#include "transfer/received_name.h"

#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>";
constexpr char kRoot[] = "FACESETTING";
constexpr char kFacesElement[] = "CUSTOMFACE";
constexpr char kFaceElement[] = "FACE";
constexpr std::size_t kTipLength = 63;
constexpr std::size_t kNameLength = 259;
// A picture larger than this is no face; decoding it would only cost memory.
constexpr qint64 kMaxFacePixels = 4096 * 4096;

std::string IdText(DWORD id)
{
    // Eight hex digits and the terminator: 0x1a2b becomes "00001a2b". The fixed width keeps file
    // names built from ids equally long.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(id));
    return text;
}

bool IsPlainFileName(const std::string& name)
{
    // Names from the index count as plain only if CheckReceivedName would leave them unchanged.
    return !name.empty() && !CheckReceivedName(name).changed;
}

bool ParseId(const std::string& text, DWORD& id)
{
    // Eight hex digits are the most a 32 bit id can hold. Text with anything left over after the
    // number, such as "12g4", is refused, and id is then not touched.
    if (text.empty() || text.size() > 8) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (end == nullptr || *end != '\0') return false;
    id = static_cast<DWORD>(value);
    return true;
}

QImage DecodePicture(const std::string& path)
{
    return ReadPictureFile(path, kMaxFacePixels);
}

}  // namespace

std::string CustomFaceFolderOf(const std::string& workFolder)
{
    return JoinPathText(JoinPathText(workFolder, "tovik"), "CustomFace");
}

std::string FaceIndexPathOf(const std::string& workFolder)
{
    return JoinPathText(CustomFaceFolderOf(workFolder), "face.xml");
}

int FacePageCount(int imageCount)
{
    // A negative count is taken as 0, and the result is at least 1, so even an empty list has a
    // page.
    return (std::max(imageCount, 0) + 95) / kFacePageCells + 1;
}

bool ReadFaceIndex(const std::string& file, FaceIndex& index)
{
    // Cleared first, so a failed read leaves no faces from an earlier call.
    index = FaceIndex{};
    CXmlDocument document;
    if (!document.Load(file.c_str()) || !document.FindElem(kRoot)) return false;
    document.IntoElem();
    if (!document.FindElem(kFacesElement)) return false;
    // Both counts come from the file's attributes and may differ from the number of records
    // accepted below. Missing or unreadable numbers become 0, and the page count is raised to 1.
    index.imageCount = std::atoi(document.GetAttrib("imagecount").c_str());
    index.pageCount = std::max(1, std::atoi(document.GetAttrib("pagecount").c_str()));
    document.IntoElem();
    int position = 0;
    while (document.FindElem(kFaceElement) && index.faces.size() < kMaxCustomFaces) {
        CustomFaceRecord face;
        // The position also counts skipped elements: if the second of three is refused, the others
        // keep 0 and 2.
        face.loadIndex = position++;
        face.org = document.GetAttrib("org").substr(0, kNameLength);
        face.fixed = document.GetAttrib("fixed").substr(0, kNameLength);
        // One bad record is dropped without giving up the rest of the list.
        if (!ParseId(document.GetAttrib("id"), face.id) || !IsPlainFileName(face.org) || !IsPlainFileName(face.fixed))
            continue;
        // The second copy preserves the tip as loaded, so a later edit can be told from it.
        face.tip = face.tipAtLoad = document.GetAttrib("tip").substr(0, kTipLength);
        face.shortcut = document.GetAttrib("shortcut").substr(0, kTipLength);
        index.faces.push_back(std::move(face));
    }
    return true;
}

bool WriteFaceIndex(const std::string& file, const std::vector<CustomFaceRecord>& faces)
{
    CXmlDocument document;
    document.SetDoc(kDeclaration);
    document.AddElem(kRoot);
    document.IntoElem();
    document.AddElem(kFacesElement);
    int count = 0;
    // Counted beforehand because the totals are attributes of the list element, which is written
    // before its children.
    for (const CustomFaceRecord& face : faces) count += face.deleted ? 0 : 1;
    const int list = document.GetMainPos();
    document.SetAttrib(list, "version", "1000");
    document.SetAttribInt(list, "imagecount", count);
    document.SetAttribInt(list, "pagecount", FacePageCount(count));
    document.IntoElem();
    for (const CustomFaceRecord& face : faces) {
        if (face.deleted) continue;
        document.AddElem(kFaceElement);
        const int element = document.GetMainPos();
        document.SetAttrib(element, "id", IdText(face.id).c_str());
        // A face without a shortcut is written with its id as the shortcut.
        document.SetAttrib(element, "shortcut", (face.shortcut.empty() ? IdText(face.id) : face.shortcut).c_str());
        document.SetAttrib(element, "tip", face.tip.c_str());
        document.SetAttrib(element, "org", face.org.c_str());
        document.SetAttrib(element, "fixed", face.fixed.c_str());
    }
    return document.Save(file.c_str()) != FALSE;
}

bool EnsureFaceIndex(const std::string& workFolder)
{
    const std::string file = FaceIndexPathOf(workFolder);
    // An existing index is left alone, whatever it contains.
    if (PathExists(file)) return true;
    CreateFolderTree(CustomFaceFolderOf(workFolder));
    return WriteFaceIndex(file, {});
}

CustomFaceRecord MakeFaceRecord(DWORD id, const std::string& extension, const std::string& tip)
{
    // The extension is given without its dot: id 0x1f with "gif" yields "0000001f.gif" and
    // "0000001ffixed.bmp". An empty tip is replaced by the id text.
    CustomFaceRecord face;
    face.id = id;
    face.shortcut = IdText(id);
    face.tip = tip.empty() ? face.shortcut : tip.substr(0, kTipLength);
    face.org = face.shortcut + "." + extension;
    face.fixed = face.shortcut + "fixed.bmp";
    return face;
}

QImage FaceThumbnailOf(const std::string& picturePath, int size)
{
    const QImage picture = DecodePicture(picturePath);
    if (picture.isNull()) return QImage();
    QImage thumbnail(size, size, QImage::Format_RGB32);
    // Parts the picture does not cover, or where it is transparent, show white.
    thumbnail.fill(Qt::white);
    // Smaller pictures keep their size and others are scaled to fit, both centred. For size 40, a
    // 100x50 picture becomes 40x20 at (0, 10), while 20x10 stays as it is at (10, 15).
    const QSize fitted = picture.width() < size && picture.height() < size
                             ? picture.size()
                             : picture.size().scaled(size, size, Qt::KeepAspectRatio);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted), picture);
    return thumbnail;
}

bool SaveFaceThumbnail(const std::string& picturePath, const std::string& thumbnailPath)
{
    const QImage thumbnail = FaceThumbnailOf(picturePath);
    // A picture that cannot be decoded returns false and writes no thumbnail.
    return !thumbnail.isNull() && SaveBitmapToBmpFile(thumbnail, thumbnailPath);
}
