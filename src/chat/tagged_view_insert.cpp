#include "chat/tagged_view_insert.h"

#include "chat/chat_dlg.h"
#include "chat/copy_picture_to_view.h"
#include "chat/message_body.h"
#include "chat/msg_rich_edit.h"
#include "common/file_helpers.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "controls/color_math.h"
#include "net/message_commands.h"
#include "platform/text_encoding.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimer>

namespace {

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

void InsertPictureTag(CMsgRichEdit& view, const CMsgRichEdit* inputBox, const CSettings* settings,
                      const std::string& tag, int source)
{
    const DWORD id = PictureTagId(tag);
    const bool animated = IsAnimatedPictureTag(tag);
    const std::string work = PictureWorkFolder(settings);
    switch (source) {
        case kTagPicturesFromInput:
        case kTagPicturesFromMultiChat:
            if (const CMsgRichEdit* box = source == kTagPicturesFromInput ? inputBox : MultiChatPictureBox())
                CopyPictureToView(box, &view, id);
            return;
        case kTagPicturesReceived: {
            const int type = animated ? kPictureGif : kPictureBmp;
            for (const char* folder : {"CustomFace", "RecvFace"}) {
                const std::string path = GetPictureFilePath(work, id, type, FALSE, folder);
                if (!FileExists(path)) continue;
                if (animated)
                    view.InsertGifFile(path, id);
                else
                    view.InsertImageFile(path, id);
                return;
            }
            const bool refused = settings != nullptr && (settings->StatusValue & kStatusRefusesPictures) != 0;
            view.InsertTaggedText(refused ? "/<NF>" : "/<RB>", id);
            return;
        }
        case kTagPicturesFromHistory: {
            std::string path = GetPictureFilePath(work, id, animated ? kPictureGif : kPictureBmp, TRUE, "");
            if (path.empty() && !animated) path = GetPictureFilePath(work, id, kPictureJpeg, TRUE, "");
            // Only bitmaps load as still pictures: a JPEG found here shows as missing.
            const bool usable = !path.empty() && (animated || !path.ends_with(".jpg"));
            if (!usable)
                view.InsertTaggedText("/<NF>", id);
            else if (animated)
                view.InsertGifFile(path, id);
            else
                view.InsertImageFile(path, id);
            return;
        }
        default:
            return;  // unknown sources are dropped
    }
}

}  // namespace

void AppendTaggedText(CMsgRichEdit& view, const CMsgRichEdit* inputBox, const CSettings* settings,
                      const ChatFont& font, const std::string& text, int source)
{
    std::vector<BodyRun> runs;
    const BOOL anyPlain = SplitTaggedText(text, runs);
    for (const BodyRun& run : runs) {
        QTextCursor end = view.textCursor();
        end.movePosition(QTextCursor::End);
        view.setTextCursor(end);
        if (!anyPlain) {
            view.InsertTaggedText(run.text, 0);
            continue;
        }
        if (run.kind == BodyRunKind::Plain) {
            view.setCurrentCharFormat(RunFormat(font));
            view.InsertTaggedText(run.text, 0);
        } else if (IsPictureTag(run.text)) {
            InsertPictureTag(view, inputBox, settings, run.text, source);
        } else {
            view.InsertTaggedText(run.text, 0);
        }
    }
    view.TrimToTail();
    QTimer::singleShot(0, &view, [target = &view] {
        target->verticalScrollBar()->setValue(target->verticalScrollBar()->maximum());
    });
}
