// Copy and paste of the message control: a selection with pictures travels in the program's own
// clipboard block, beside its body as plain text for other programs.
#include "chat/clip_block.h"
#include "chat/message_body.h"
#include "chat/msg_rich_edit.h"
#include "chat/picture_objects.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/random_id.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <map>

namespace {

const QString kClipFormat = QString::fromLatin1(kClipFormatName);
// Text proper: Qt also counts a list of file names as text.
const QString kPlainText = QStringLiteral("text/plain");

std::string ToLowerAscii(std::string text)
{
    // Only A to Z change, whatever the locale, which is enough to compare an extension.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string DibBytes(const QImage& bitmap)
{
    // The bytes are copied while the handle is locked, and the handle is freed here, so the caller
    // owns only the string. GlobalSize may exceed the size asked for, so bytes can follow the
    // picture's data.
    HGLOBAL dib = BitmapToDib(bitmap, 24);
    std::string bytes(reinterpret_cast<const char*>(GlobalLock(dib)), GlobalSize(dib));
    GlobalUnlock(dib);
    GlobalFree(dib);
    return bytes;
}

}  // namespace

bool CMsgRichEdit::SelectionHasPicture() const
{
    // Faces count as well, being embedded objects like the pictures; a selection with a single
    // face therefore travels in the program's own block.
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() &&
           !PictureObjectsOf(document(), cursor.selectionStart(), cursor.selectionEnd()).empty();
}

// Qt calls this for copying, cutting and dragging, so all of them carry the pictures. The caller
// takes over the returned object.
QMimeData* CMsgRichEdit::createMimeDataFromSelection() const
{
    std::string body;
    std::vector<DWORD> ids;
    // The call to GetBodyText also fills body and ids, which the rest of the method uses. A
    // selection without pictures gets Qt's usual data.
    if (!SelectionHasPicture() || GetBodyText(body, ids, TRUE).empty())
        return QTextEdit::createMimeDataFromSelection();
    ClipBlock block{body, {}};
    // Faces are not among the ids; their codes in the body are enough. A picture that cannot be
    // found still gets an item, with empty data, and pasting then looks for its file.
    for (const DWORD id : ids) {
        BOOL animated = FALSE;
        const QImage bitmap = FindPicture(id, &animated);
        block.items.push_back({id, bitmap.isNull() ? std::string() : DibBytes(bitmap)});
    }
    auto* data = new QMimeData;
    const std::string bytes = EncodeClipBlock(block);
    data->setData(kClipFormat, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    data->setText(GbkToQString(body));
    return data;
}

void CMsgRichEdit::CopyWithPictures()
{
    // QTextEdit::copy builds the data through createMimeDataFromSelection and does nothing without
    // a selection.
    copy();
}

void CMsgRichEdit::PasteWithPictures()
{
    if (!isReadOnly()) insertFromMimeData(QGuiApplication::clipboard()->mimeData());
}

BOOL CMsgRichEdit::CanPasteAny() const
{
    return canInsertFromMimeData(QGuiApplication::clipboard()->mimeData()) ? TRUE : FALSE;
}

bool CMsgRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // The null test comes first because the clipboard may have no data to give. A file address
    // alone is not accepted: it has to come with one of these formats.
    return source && !isReadOnly() && (source->hasFormat(kClipFormat) || source->hasFormat(kPlainText) || source->hasImage());
}

void CMsgRichEdit::insertFromMimeData(const QMimeData* source)
{
    if (!canInsertFromMimeData(source)) return;
    // The own block first: a copy from a message control carries its body as text as well.
    if (source->hasFormat(kClipFormat)) {
        PasteClipBlock(source);
        return;
    }
    if (source->hasFormat(kPlainText)) {
        InsertPlainText(QStringToGbk(source->text()));
        return;
    }
    // Only image data is left by now. A single local GIF named beside it is preferred, because a
    // QImage holds one still frame and would lose the animation.
    const QList<QUrl> urls = source->urls();
    if (urls.size() == 1 && urls.front().isLocalFile()) {
        const std::string path = QStringToGbk(urls.front().toLocalFile());
        if (ToLowerAscii(GetPathExtension(path)) == "gif" && PathExists(path)) {
            // The stored file and the inserted picture must share this id, which GetBodyText later
            // writes into the tag.
            const DWORD id = MakeRandomId();
            StorePictureFile(WorkFolder(), path, id, "gif", kSendFaceFolder);
            InsertGifFile(path, id);
            return;
        }
    }
    // Each pasted image gets an id of its own. Data that does not convert gives a null image,
    // which InsertBitmap shows as missing.
    InsertBitmap(qvariant_cast<QImage>(source->imageData()), MakeRandomId());
}

void CMsgRichEdit::PasteClipBlock(const QMimeData* source)
{
    const QByteArray bytes = source->data(kClipFormat);
    ClipBlock block;
    // A block that cannot be decoded inserts nothing; the plain text beside it is not tried.
    if (!DecodeClipBlock(std::string_view(bytes.constData(), bytes.size()), block)) return;
    std::map<DWORD, QImage> bitmaps;  // the first item of an id that carries a picture
    // Only a decoded picture takes up the id, so an item with bad data does not keep out a later
    // good one of the same id.
    for (const ClipItem& item : block.items)
        if (!item.dib.empty() && !bitmaps.contains(item.id))
            if (QImage bitmap = ClipItemPicture(item); !bitmap.isNull()) bitmaps[item.id] = bitmap;
    std::vector<BodyRun> runs;
    SplitTaggedText(block.text, runs);
    const std::string work = WorkFolder();
    for (const BodyRun& run : runs) {
        // Plain runs go through InsertTaggedText too, since SplitTaggedText leaves the codes of
        // the still table inside them.
        if (run.kind == BodyRunKind::Plain || !IsPictureTag(run.text)) {
            InsertTaggedText(run.text, 0);
            continue;
        }
        const DWORD id = PictureTagId(run.text);
        // The block carries a still bitmap only, so an animated tag is served from the GIF in the
        // work folder or shows as missing.
        if (IsAnimatedPictureTag(run.text)) {
            const std::string path = GetPictureFilePath(work, id, kPictureGif, TRUE, "");
            if (path.empty()) InsertMissing(id);
            else InsertGifFile(path, id);
            continue;
        }
        // The picture from the block goes before any file, so a still one can be pasted where the
        // work folder does not have it.
        if (const auto found = bitmaps.find(id); found != bitmaps.end()) {
            InsertBitmap(found->second, id);
            continue;
        }
        // Without a bitmap in the block, a BMP file of the id is tried, then a JPEG, and last the
        // missing placeholder, which keeps the id.
        std::string path = GetPictureFilePath(work, id, kPictureBmp, TRUE, "");
        if (path.empty()) path = GetPictureFilePath(work, id, kPictureJpeg, TRUE, "");
        if (path.empty()) InsertMissing(id);
        else InsertImageFile(path, id);
    }
}
