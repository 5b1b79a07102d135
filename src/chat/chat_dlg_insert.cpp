// Every line of the message view goes through one inserter: the text in a font, face codes and
// picture tags shown as pictures, and, for the window's one peer, the line queued for the chat log.
#include "chat/chat_dlg.h"
#include "chat/received_message_intake.h"
#include "chat/message_body.h"
#include "common/file_helpers.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/color_math.h"
#include "groups/copy_picture_to_view.h"
#include "net/font_tag.h"
#include "platform/text_encoding.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimer>

namespace {

constexpr DWORD kStatusNoPictures = 0x10;  // the user does not take pictures from others
constexpr int kBoldWeight = 700;

// Only exactly 700 is bold; attributes that the font lacks are left to the text before the run.
QTextCharFormat RunFormat(const ChatFont& font)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{GbkToQString(FixedFieldText(font.lfFaceName))});
    // The height in pixels at 96 dpi: -14 is 10.5 points.
    format.setFontPointSize(font.lfHeight < 0 ? -font.lfHeight * 0.75 : 10.5);
    format.setForeground(ToQColor(font.color));
    if (font.lfWeight == kBoldWeight) format.setFontWeight(QFont::Bold);
    if (font.lfItalic != 0) format.setFontItalic(true);
    if (font.lfUnderline != 0) format.setFontUnderline(true);
    if (font.lfStrikeOut != 0) format.setFontStrikeOut(true);
    return format;
}

}  // namespace

void CChatDlg::InsertTextInFont(const ChatFont& font, const std::string& text, BOOL log, int source)
{
    InsertTaggedBody(&font, text, log, source);
}

void CChatDlg::InsertBodyWithTrailer(const std::string& text, BOOL log, int source)
{
    std::string body = text;
    const ChatFont font = ReadFontTrailer(body, FontTrailerForm::LineFeed, m_noticeFont);
    InsertTaggedBody(&font, body, log, source);
}

void CChatDlg::ReplacePicturePlaceholderFile(const std::string& path, DWORD pictureId)
{
    m_viewMsg.ReplacePictureWithFile(path, pictureId);
}

void CChatDlg::InsertPictureTag(const std::string& tag, int source)
{
    const DWORD id = PictureTagId(tag);
    const bool animated = IsAnimatedPictureTag(tag);
    const std::string work = PictureWorkFolder(m_pSettings);
    switch (source) {
        case kPicturesFromInput:
        case kPicturesFromMultiChat:
            if (const CMsgRichEdit* box = source == kPicturesFromInput ? &m_editInput : MultiChatPictureBox())
                CopyPictureToView(box, &m_viewMsg, id);
            return;
        case kPicturesReceived: {
            const int type = animated ? kPictureGif : kPictureBmp;
            for (const char* folder : {"CustomFace", "RecvFace"}) {
                const std::string path = GetPictureFilePath(work, id, type, FALSE, folder);
                if (!FileExists(path)) continue;
                if (animated)
                    m_viewMsg.InsertGifFile(path, id);
                else
                    m_viewMsg.InsertImageFile(path, id);
                return;
            }
            const bool refused = m_pSettings != nullptr && (m_pSettings->StatusValue & kStatusNoPictures) != 0;
            m_viewMsg.InsertTaggedText(refused ? "/<NF>" : "/<RB>", id);
            return;
        }
        case kPicturesFromHistory: {
            std::string path = GetPictureFilePath(work, id, animated ? kPictureGif : kPictureBmp, TRUE, "");
            if (path.empty() && !animated) path = GetPictureFilePath(work, id, kPictureJpeg, TRUE, "");
            // Only bitmaps load as still pictures: a JPEG found here shows as missing.
            const bool usable = !path.empty() && (animated || !path.ends_with(".jpg"));
            if (!usable)
                m_viewMsg.InsertTaggedText("/<NF>", id);
            else if (animated)
                m_viewMsg.InsertGifFile(path, id);
            else
                m_viewMsg.InsertImageFile(path, id);
            return;
        }
        default:
            return;  // unknown sources are dropped
    }
}

void CChatDlg::InsertTaggedBody(const ChatFont* font, const std::string& text, BOOL log, int source)
{
    std::vector<BodyRun> runs;
    const BOOL anyPlain = SplitTaggedText(text, runs);
    for (const BodyRun& run : runs) {
        QTextCursor end = m_viewMsg.textCursor();
        end.movePosition(QTextCursor::End);
        m_viewMsg.setTextCursor(end);
        if (!anyPlain) {
            m_viewMsg.InsertTaggedText(run.text, 0);
            continue;
        }
        if (run.kind == BodyRunKind::Plain) {
            m_viewMsg.setCurrentCharFormat(RunFormat(*font));
            m_viewMsg.InsertTaggedText(run.text, 0);
        } else if (IsPictureTag(run.text)) {
            InsertPictureTag(run.text, source);
        } else {
            m_viewMsg.InsertTaggedText(run.text, 0);
        }
    }
    QTimer::singleShot(0, &m_viewMsg, [view = &m_viewMsg] {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    });

    if (log == FALSE || m_peers.size() != 1) return;
    LogChatLine(*m_peers.front(), *font, text);
}
