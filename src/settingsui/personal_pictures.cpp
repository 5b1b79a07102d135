/*
 * Turns a picture file into the compressed block kept in the settings, and such a block back into
 * a file image. Storing reads the file, makes sure it decodes as a picture, redraws it as a BMP
 * unless its GIF bytes are kept, and compresses the result. An unreadable file, a file that is no
 * picture or a failed coding gives an empty vector, which callers must test for.
 */
#include "settingsui/personal_pictures.h"

#include "common/path_helpers.h"
#include "common/string_helpers.h"
#include "platform/file_system.h"
#include "platform/global_memory.h"
#include "platform/text_encoding.h"
#include "transfer/screen_image_coding.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// The bytes through one of the block codings; empty when it fails.
std::vector<BYTE> Coded(const std::vector<BYTE>& bytes, HGLOBAL (*coding)(HGLOBAL))
{
    HGLOBAL input = GlobalBlockOf(bytes);
    HGLOBAL output = coding(input);
    // The input block is still owned here whatever the coding returned, so it is freed before the
    // result is tested.
    GlobalFree(input);
    if (output == nullptr) return {};
    const BYTE* coded = GlobalLock(output);
    std::vector<BYTE> result(coded, coded + GlobalSize(output));
    GlobalUnlock(output);
    GlobalFree(output);
    return result;
}

// The picture shrunk (never enlarged) to fit the square, centred on white, as a BMP file image.
std::vector<BYTE> BmpOnWhite(const QImage& picture, int side)
{
    QImage field(side, side, QImage::Format_RGB888);
    field.fill(Qt::white);
    // For side 130, a 260 x 130 picture becomes 130 x 65 and is drawn at x 0, y 32, since (130 -
    // 65) / 2 rounds down.
    const QImage fitted = picture.width() > side || picture.height() > side
                              ? picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : picture;
    QPainter painter(&field);
    painter.drawImage((side - fitted.width()) / 2, (side - fitted.height()) / 2, fitted);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    field.save(&buffer, "BMP");
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<BYTE> StoredPictureOfFile(const std::string& path, PersonalPictureKind kind)
{
    std::string file;
    if (!ReadWholeFile(path, file)) return {};
    const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()));
    if (picture.isNull()) return {};
    // A GIF keeps its frames as the personal picture.
    if (kind == PersonalPictureKind::kPersonal && MakeLowerAscii(GetPathExtension(path)) == "gif")
        return Coded(std::vector<BYTE>(file.begin(), file.end()), LzwCompressGlobal);
    // The GIF test goes by the file's extension, so a GIF under another name, like one chosen for
    // the head, ends here as a still BMP.
    return Coded(BmpOnWhite(picture, kind == PersonalPictureKind::kHead ? 32 : 130), LzwCompressGlobal);
}

std::vector<BYTE> PictureFileOfStored(const std::vector<BYTE>& stored)
{
    return stored.empty() ? std::vector<BYTE>{} : Coded(stored, LzwDecompressGlobal);
}
