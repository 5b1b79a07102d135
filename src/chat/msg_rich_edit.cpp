/*
 * Shows message bodies as text with embedded pictures and writes the content back as a body.
 * InsertTaggedText splits a body at its codes and tags and inserts the pieces at the caret; each
 * picture is one character whose format carries a face index or picture id. A picture still on its
 * way stands as a placeholder, noted in m_waitingPictures, until ReplacePlaceholders swaps it for
 * the picture or the timer has it shown as missing. GetBodyText turns the formats back into codes
 * and tags.
 */
#include "chat/msg_rich_edit.h"

#include "chat/face_artwork.h"
#include "chat/message_body.h"
#include "chat/picture_objects.h"
#include "chat/url_highlighter.h"
#include "common/file_helpers.h"
#include "common/packed_dib.h"
#include "common/path_helpers.h"
#include "common/picture_files.h"
#include "common/string_helpers.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "desktop/widget_windows.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"
#include "platform/window_messages.h"

#include <QKeyEvent>
#include <QTimer>
#include <QTextBlock>

#include <algorithm>

namespace {

// A placeholder ("/<RB>" or "/<NF>" carrying a picture id) is a 20 x 20 still picture.
constexpr QSizeF kPlaceholderSize(20, 20);
// Pictures waiting in one control at most; past it the oldest shows as missing at once.
constexpr std::size_t kMaxWaitingPictures = 1024;
// An overdue picture is found at the next check, so it shows as missing up to about five seconds
// after its wait has run out.
constexpr int kWaitCheckMs = 5000;

}  // namespace

CMsgRichEdit::CMsgRichEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
}

std::string CMsgRichEdit::WorkFolder() const
{
    return PictureWorkFolder(m_pSettings);
}

void CMsgRichEdit::SendToParent(UINT commandId) const
{
    // The nearest ancestor that has a window gets the command. SendMessage returns only after that
    // window has handled it.
    for (const QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (HWND window = WindowOfWidget(widget)) {
            ::SendMessage(window, WM_COMMAND, commandId, 0);
            return;
        }
}

void CMsgRichEdit::SetAutoUrlDetect(BOOL on)
{
    // The pointer doubles as the on/off state, so a repeated call with the same value changes
    // nothing.
    if (on && !m_pUrlHighlighter) {
        m_pUrlHighlighter = new UrlHighlighter(document());
        m_pUrlHighlighter->rehighlight();
    }
    if (!on && m_pUrlHighlighter) {
        delete m_pUrlHighlighter;
        m_pUrlHighlighter = nullptr;
    }
}

void CMsgRichEdit::ClearAndSetText(std::string_view text)
{
    // Switching undo off also drops the history so far; the former setting returns only once the
    // new text is in place.
    const bool undo = isUndoRedoEnabled();
    setUndoRedoEnabled(false);
    selectAll();
    textCursor().removeSelectedText();
    InsertPlainText(text);
    setUndoRedoEnabled(undo);
}

void CMsgRichEdit::KeepTail(int maxChars)
{
    m_tailChars = maxChars;
    // What was cut stays in the undo history, and the document keeps its text as long as that can undo.
    if (maxChars > 0) setUndoRedoEnabled(false);
    // This cuts what is already there. The insertions do not trim by themselves, so whoever
    // appends calls TrimToTail afterwards.
    TrimToTail();
}

void CMsgRichEdit::TrimToTail()
{
    QTextDocument* text = document();
    const int count = text->characterCount();
    // With a tail of 1000 nothing happens up to 1250 characters. At 1251 keepFrom is 251, and the
    // cut is made at the start of the paragraph holding that position, so somewhat more than 1000
    // may stay.
    if (m_tailChars <= 0 || count <= m_tailChars + m_tailChars / 4) return;
    const int keepFrom = count - m_tailChars;
    const QTextBlock first = text->findBlock(keepFrom);
    // A paragraph longer than the whole tail is cut inside.
    const int cutAt = first.position() > 0 ? first.position() : keepFrom;
    QTextCursor cut(text);
    // A new cursor has its anchor at 0, so keeping the anchor selects everything before the cut.
    cut.setPosition(cutAt, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
}

void CMsgRichEdit::InsertPlainText(std::string_view text)
{
    // QTextCursor::insertText replaces a selection even with nothing; returning here leaves the
    // selection alone when there is no text.
    if (text.empty()) return;
    QString plain = GbkToQString(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextCursor cursor = textCursor();
    cursor.insertText(plain);
    setTextCursor(cursor);
}

void CMsgRichEdit::InsertTaggedText(std::string_view text, DWORD value)
{
    std::size_t pending = 0;
    std::string tag;
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', slash)) {
        const std::string_view at = text.substr(slash);
        bool stillTable = false;
        // The animated table is tried first, so a code found in both tables shows as the animated
        // face. Each call resets tag, which is filled only when a picture tag matched.
        int index = MatchBodyCode(at, AnimatedFaceCodes, tag);
        if (index < 0) {
            index = MatchBodyCode(at, StillFaceCodes, tag);
            stillTable = index >= 0;
        }
        if (index < 0) {
            ++slash;
            continue;
        }
        // The text before the code goes in first, because every piece lands at the caret and moves
        // it on.
        InsertPlainText(text.substr(pending, slash - pending));
        // A picture tag is not filled here: its placeholder keeps the id for a later replacement.
        if (!tag.empty()) InsertMissing(PictureTagId(tag));
        else InsertEmoticon(index, value, stillTable, TRUE);
        // The step is the length of the matched code in the table it came from, or of the whole
        // tag, so no part of it is scanned again.
        slash += tag.empty() ? (stillTable ? StillFaceCodes : AnimatedFaceCodes)[index].size() : tag.size();
        pending = slash;
    }
    InsertPlainText(text.substr(pending));
}

void CMsgRichEdit::InsertEmoticon(int index, DWORD value, BOOL stillTable, BOOL useValue)
{
    // Faces past the built-in ones have no animation to play and take the still path from either
    // table. A value of 0 means none was given, and the picture then carries its face index.
    if (stillTable || index >= kBuiltInFaceCount) {
        const QImage image = StillFaceImage(index);
        if (image.isNull()) return;
        QTextCursor cursor = textCursor();
        InsertStaticPicture(cursor, image, value != 0 ? value : static_cast<DWORD>(index));
        setTextCursor(cursor);
        // Only a placeholder with a picture id can be replaced later, so only that one starts a
        // wait.
        if (index == kReceivingCode && value != 0) WaitForPicture(value);
        return;
    }
    // The animated faces play from files in the work folder, which needs the settings; without
    // them nothing is inserted.
    if (!m_pSettings || index < 0) return;
    const std::string folder = JoinPathText(JoinPathText(WorkFolder(), "tovik"), "CustomFace");
    const std::string file = JoinPathText(folder, std::to_string(index + 1) + ".gif");
    // The GIF is written on first use and found there afterwards. File names count from 1, so face
    // 0 is 1.gif.
    if (!PathExists(file)) {
        EnsureFolderExists(folder, TRUE);
        const std::string bytes = AnimatedFaceGif(index);
        if (bytes.empty() || !WriteFileAtomically(file, bytes)) return;
    }
    // With useValue the object carries the value, or the index when that is 0; without it, an id
    // counted from kBuiltInFaceIdBase.
    const DWORD shown = useValue ? (value != 0 ? value : static_cast<DWORD>(index)) : kBuiltInFaceIdBase + index;
    InsertGifFile(file, shown);
}

void CMsgRichEdit::InsertMissing(DWORD id)
{
    InsertEmoticon(kMissingCode, id, FALSE, TRUE);
}

void CMsgRichEdit::InsertBitmap(const QImage& bitmap, DWORD id)
{
    if (bitmap.isNull()) {
        InsertMissing(id);
        return;
    }
    QTextCursor cursor = textCursor();
    InsertStaticPicture(cursor, bitmap, id);
    setTextCursor(cursor);
}

void CMsgRichEdit::InsertImageFile(const std::string& path, DWORD id)
{
    InsertBitmap(LoadBitmapFile(path), id);
}

void CMsgRichEdit::InsertGifFile(const std::string& path, DWORD id)
{
    QTextCursor cursor = textCursor();
    // The caret is moved only after a successful insertion; a missing or unusable file leaves the
    // placeholder in its place.
    if (!PathExists(path) || !InsertAnimatedPicture(cursor, path, id)) {
        InsertMissing(id);
        return;
    }
    setTextCursor(cursor);
    viewport()->update();
}

void CMsgRichEdit::InsertCustomFace(DWORD id)
{
    const std::string path = GetPictureFilePath(WorkFolder(), id, kPictureGif, TRUE, "");
    if (path.empty()) InsertMissing(id);
    else InsertGifFile(path, id);
}

QImage CMsgRichEdit::FindPicture(DWORD id, BOOL* animated) const
{
    return FindPictureObject(document(), id, animated);
}

BOOL CMsgRichEdit::ReplacePlaceholders(DWORD id, const std::function<void()>& insertReplacement)
{
    BOOL replaced = FALSE;
    for (const PictureObject& object : PictureObjectsOf(document())) {
        // The size tells a placeholder from a picture already shown under the same id, which must
        // stay. One id can stand at several places, and each placeholder is replaced.
        if (object.value != id || object.size != kPlaceholderSize) continue;
        // Each replacement is again one character, so the positions of the others stay.
        QTextCursor cursor = textCursor();
        cursor.setPosition(object.position);
        cursor.setPosition(object.position + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        insertReplacement();
        replaced = TRUE;
    }
    // The wait ends even when no placeholder was found, for instance because its text has been
    // deleted.
    m_waitingPictures.erase(id);
    return replaced;
}

void CMsgRichEdit::WaitForPicture(DWORD id)
{
    // An id that already waits only has its time renewed and needs no room.
    if (m_waitingPictures.size() >= kMaxWaitingPictures && m_waitingPictures.count(id) == 0) {
        const auto oldest = std::min_element(m_waitingPictures.begin(), m_waitingPictures.end(),
                                             [now = GetTickCount()](const auto& a, const auto& b) {
                                                 // Ages are compared instead of ticks: unsigned
                                                 // subtraction stays right when GetTickCount wraps to
                                                 // 0, where the smallest tick would no longer be the
                                                 // oldest.
                                                 return now - a.second > now - b.second;
                                             });
        // The id is copied out first, since erasing ends the iterator's validity.
        const DWORD gone = oldest->first;
        m_waitingPictures.erase(oldest);
        ShowMissing({gone});
    }
    m_waitingPictures[id] = GetTickCount();
    if (m_pWaitTimer == nullptr) {
        m_pWaitTimer = new QTimer(this);
        QObject::connect(m_pWaitTimer, &QTimer::timeout, this, [this] { MarkOverduePictures(); });
    }
    // MarkOverduePictures stops the timer once nothing waits, so a later picture has to start it
    // again.
    if (!m_pWaitTimer->isActive()) m_pWaitTimer->start(kWaitCheckMs);
}

void CMsgRichEdit::ShowMissing(const std::vector<DWORD>& ids)
{
    // Each placeholder is swapped for one character: the caret, which may be in the middle of an
    // insertion, keeps its place.
    const QTextCursor caret = textCursor();
    for (const DWORD id : ids) ReplacePlaceholders(id, [&] { InsertMissing(id); });
    setTextCursor(caret);
}

void CMsgRichEdit::MarkOverduePictures()
{
    const DWORD now = GetTickCount();
    std::vector<DWORD> overdue;
    // The ids are collected before anything is erased, because erasing the current entry would
    // break this loop over the map.
    for (const auto& [id, since] : m_waitingPictures)
        if (now - since >= kPictureWaitMs) overdue.push_back(id);
    for (const DWORD id : overdue) m_waitingPictures.erase(id);
    ShowMissing(overdue);
    if (m_waitingPictures.empty() && m_pWaitTimer != nullptr) m_pWaitTimer->stop();
}

void CMsgRichEdit::ShowPictureLost(DWORD id)
{
    // An id that is not waiting has either arrived or been marked already, so its places are left
    // as they are.
    if (m_waitingPictures.erase(id) != 0) ShowMissing({id});
}

BOOL CMsgRichEdit::ReplacePicture(DWORD id, const QImage& bitmap)
{
    return ReplacePlaceholders(id, [&] { InsertBitmap(bitmap, id); });
}

BOOL CMsgRichEdit::ReplacePictureWithFile(const std::string& path, DWORD id)
{
    // Only a GIF plays; a still picture must stay one, or a copy of it would name a GIF that is not there.
    const bool animated = MakeLowerAscii(GetPathExtension(path)) == "gif";
    return ReplacePlaceholders(id, [&] { animated ? InsertGifFile(path, id) : InsertImageFile(path, id); });
}

std::string CMsgRichEdit::GetBodyText(std::string& body, std::vector<DWORD>& pictureIds, BOOL selectionOnly) const
{
    const QTextCursor selection = textCursor();
    const int from = selectionOnly ? selection.selectionStart() : 0;
    // The document's count includes the closing paragraph mark, which is not part of the body.
    const int to = selectionOnly ? selection.selectionEnd() : document()->characterCount() - 1;
    body.clear();
    pictureIds.clear();
    QString pending;
    auto flush = [&] {
        // Qt keeps a line break inside a paragraph as a line separator; a body has CR LF for it as
        // for a paragraph end.
        pending.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        body += QStringToGbk(pending);
        pending.clear();
    };
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = std::max(fragment.position(), from);
            // The fragment is clipped to the wanted range. With a selection from 5 to 8, a
            // fragment at 3 of length 4 gives its characters 5 and 6.
            const int end = std::min(fragment.position() + fragment.length(), to);
            if (start >= end) continue;
            const QString text = fragment.text().mid(start - fragment.position(), end - start);
            if (fragment.charFormat().objectType() != kPictureObjectType) {
                pending += text;
                continue;
            }
            // The text gathered so far must reach the body before the picture's code, or the order
            // would change.
            flush();
            const QTextCharFormat format = fragment.charFormat();
            const DWORD value = format.property(kPictureValue).toUInt();
            // Neighbouring pictures with the same format form one fragment, so the same face twice
            // in a row is two characters here and needs two codes.
            for (int i = 0; i < text.size(); ++i) {
                if (value < kFirstPictureId) {
                    body += AnimatedFaceCodes[value];
                    continue;
                }
                body += MakePictureTag(value, format.boolProperty(kPictureAnimated));
                // Every occurrence gets its tag, but the id is listed once.
                if (std::find(pictureIds.begin(), pictureIds.end(), value) == pictureIds.end())
                    pictureIds.push_back(value);
            }
        }
        // The paragraph end occupies the block's last position. With "ab" as the first paragraph
        // it is 2: a selection from 0 to 2 leaves the break out, one from 0 to 3 takes it along.
        const int separator = block.position() + block.length() - 1;
        if (block.next().isValid() && separator >= from && separator < to) pending += QStringLiteral("\r\n");
    }
    flush();
    return body;
}

void CMsgRichEdit::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const bool returnAloneSends = m_pSendMsgEnter && *m_pSendMsgEnter != 0;
        // Exactly one of the two must hold: Ctrl+Return sends by default, Return alone when the
        // setting is on. The other combination makes a new line.
        if (control != returnAloneSends) {
            SendToParent(kSendCommandId);
            return;
        }
        // Ctrl+Return as a line break is made here; a plain Return goes on to QTextEdit, which
        // does it itself.
        if (control) {
            textCursor().insertBlock();
            return;
        }
    } else if (control && event->key() == Qt::Key_V) {
        PasteWithPictures();
        return;
    } else if (control && event->key() == Qt::Key_C) {
        CopyWithPictures();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
