/*
 * Turns custom faces into one pack file and back. WriteFacePack builds the pack in memory through
 * PutWord and PutText and writes it in one go; ReadFacePack takes it apart with the matching
 * GetWord and GetText and hands out entries once the last one has passed its checks.
 * ImportFacePack stores such entries as picture files with thumbnails and appends them to
 * face.xml. It relies on ReadFacePack for the limits on size, kind and content of the entries.
 */
#include "media/face_pack.h"

#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

namespace {

constexpr char kMagic[] = "Tovik custom faces";
constexpr std::size_t kHeaderSize = 40;
// The id takes 4 bytes, the extension 12, tip and shortcut 64 each, the length 4, so the fields
// start at 0, 4, 16, 80 and 144.
constexpr std::size_t kEntryHeadSize = 148;
constexpr DWORD kVersion = 1;
constexpr qint64 kMaxFacePixels = 4096 * 4096;

void PutWord(std::string& out, DWORD value)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads four bytes, lowest first; the caller makes sure they exist. Without the cast to unsigned
// char, bytes from 0x80 up could be sign-extended and spoil the upper bits.
DWORD GetWord(const std::string& in, std::size_t at)
{
    DWORD value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

// Fills exactly width bytes and leaves at least one zero at the end: a tip of 70 bytes in a field
// of 64 keeps its first 63.
void PutText(std::string& out, const std::string& text, std::size_t width)
{
    const std::string cut = text.substr(0, width - 1);
    out += cut;
    out.append(width - cut.size(), '\0');
}

std::string GetText(const std::string& in, std::size_t at, std::size_t width)
{
    const std::string field = in.substr(at, width - 1);
    return field.substr(0, field.find('\0'));
}

bool Decodes(const std::string& picture)
{
    QByteArray data = QByteArray::fromRawData(picture.data(), static_cast<qsizetype>(picture.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // The dimensions are compared with the limit before read(), so a small file that declares a
    // huge picture is refused before its pixels are decoded.
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= kMaxFacePixels && !reader.read().isNull();
}

}  // namespace

int WriteFacePack(const std::string& path, const std::string& faceFolder, const std::vector<CustomFaceRecord>& faces)
{
    std::string pack;
    PutText(pack, kMagic, 32);
    PutWord(pack, kVersion);
    // Counts the faces chosen, not those written. ReadFacePack goes by the end of the file
    // instead, so a picture skipped below leaves the pack readable.
    PutWord(pack, static_cast<DWORD>(faces.size()));
    int exported = 0;
    for (const CustomFaceRecord& face : faces) {
        std::string picture;
        if (!ReadWholeFile(JoinPathText(faceFolder, face.org), picture)) continue;
        PutWord(pack, face.id);
        PutText(pack, GetPathExtension(face.org), 12);
        PutText(pack, face.tip, 64);
        PutText(pack, face.shortcut, 64);
        PutWord(pack, static_cast<DWORD>(picture.size()));
        pack += picture;
        ++exported;
    }
    return WriteFileAtomically(path, pack) ? exported : -1;
}

FacePackCheck ReadFacePack(const std::string& path, std::vector<FacePackEntry>& entries)
{
    entries.clear();
    // The size is known before the file is read: a huge file is refused without taking its memory.
    FileFindData info;
    if (!ReadFileInfo(path, info)) return FacePackCheck::kNotAPack;
    if (info.size > kMaxPackBytes) return FacePackCheck::kDamaged;
    std::string pack;
    if (!ReadWholeFile(path, pack) || pack.size() < kHeaderSize || GetText(pack, 0, 32) != kMagic)
        return FacePackCheck::kNotAPack;
    // The file may have grown since its size was asked for.
    if (pack.size() > kMaxPackBytes) return FacePackCheck::kDamaged;
    if (GetWord(pack, 32) != kVersion) return FacePackCheck::kOtherVersion;
    std::vector<FacePackEntry> read;
    for (std::size_t at = kHeaderSize; at < pack.size();) {
        if (pack.size() - at < kEntryHeadSize || read.size() >= kMaxCustomFaces) return FacePackCheck::kDamaged;
        const std::size_t length = GetWord(pack, at + 144);
        const std::size_t data = at + kEntryHeadSize;
        // The head check above guarantees that data is at most pack.size(), so the subtraction
        // cannot wrap, whereas data + length could where size_t has 32 bits.
        if (length > kMaxPackPicture || length > pack.size() - data) return FacePackCheck::kDamaged;
        FacePackEntry entry;
        entry.id = GetWord(pack, at);
        entry.extension = MakeLowerAscii(GetText(pack, at + 4, 12));
        entry.tip = GetText(pack, at + 16, 64);
        entry.shortcut = GetText(pack, at + 80, 64);
        entry.picture = pack.substr(data, length);
        // Moves on before the kind is checked, so the continue below cannot loop on one entry. An
        // entry at 40 with 1000 picture bytes has its data at 188 and the next entry at 1188.
        at = data + length;
        if (entry.extension != "gif" && entry.extension != "bmp") continue;
        if (!Decodes(entry.picture)) return FacePackCheck::kDamaged;
        read.push_back(std::move(entry));
    }
    entries = std::move(read);
    return FacePackCheck::kGood;
}

int ImportFacePack(const std::string& workFolder, const std::vector<FacePackEntry>& entries,
                   const std::function<bool(int)>& progress)
{
    const std::string folder = CustomFaceFolderOf(workFolder);
    CreateFolderTree(folder);
    EnsureFaceIndex(workFolder);
    FaceIndex index;
    if (!ReadFaceIndex(FaceIndexPathOf(workFolder), index)) return 0;
    int imported = 0, position = 0;
    for (const FacePackEntry& entry : entries) {
        if (progress && !progress(position++)) break;
        CustomFaceRecord face = MakeFaceRecord(entry.id, entry.extension, entry.tip);
        face.shortcut = entry.shortcut;
        // A taken id (a picture of either kind) gets a new one, which names the face too.
        const auto taken = [&](DWORD id) {
            return id == 0 || PathExists(GetPictureFilePath(workFolder, id, kPictureGif, FALSE, "CustomFace")) ||
                   PathExists(GetPictureFilePath(workFolder, id, kPictureBmp, FALSE, "CustomFace"));
        };
        // Id 0 counts as taken. Since a stored picture is on disk before the next entry is
        // examined, an id that occurs twice in the pack is also caught here.
        while (taken(face.id)) {
            face = MakeFaceRecord(MakeRandomId(), entry.extension, "");
        }
        if (!WriteFileAtomically(JoinPathText(folder, face.org), entry.picture)) continue;
        if (!SaveFaceThumbnail(JoinPathText(folder, face.org), JoinPathText(folder, face.fixed))) continue;
        index.faces.push_back(std::move(face));
        ++imported;
    }
    // Reached after a stop by progress too, so the faces already stored get listed.
    WriteFaceIndex(FaceIndexPathOf(workFolder), index.faces);
    return imported;
}
