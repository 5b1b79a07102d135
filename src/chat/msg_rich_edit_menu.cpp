// The context menu of the message control and its commands.
#include "chat/message_body.h"
#include "chat/msg_rich_edit.h"
#include "common/bitmap_files.h"
#include "common/picture_files.h"
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "desktop/file_dialog.h"
#include "desktop/widget_windows.h"
#include "media/custom_faces.h"
#include "media/edit_face_dlg.h"
#include "media/face_index.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

namespace {

// Builds the context menu of the message control to suit its mode and selection, shows it, and
// carries out the command picked. A right click enters contextMenuEvent, BuildContextMenu turns a
// list of ids into actions, and the chosen id goes to OnMenuCommand. The picture commands share
// one test, SelectedPictureTag, which accepts a selection only when it is exactly one picture.
// Each of them runs that test again itself, so none relies on the menu having offered the entry.
struct MenuText {
    UINT id;
    const char* text;
};
constexpr MenuText kMenuTexts[] = {
    {kMenuUndo, "撤消(&U)"},          {kMenuCut, "剪切(&X)"},
    {kMenuCopy, "复制(&C)"},          {kMenuPaste, "粘贴(&V)"},
    {kMenuClear, "清除(&R)"},         {kMenuSelectAll, "全选(&A)"},
    {kMenuFont, "字体(&F)"},          {kMenuShowTyping, "显示我的输入状态(&I)"},
    {kMenuClearAll, "消空内容(&C)"},  {kMenuSaveAs, "另存为...(&S)"},
    {kMenuAddToFaces, "添加到表情库(&T)"},
    {kMenuCopyAsPicture, "复制成图片格式(&B)"},
};

// An id that is not in kMenuTexts gives an empty string, so a new command needs a row there as
// well as a case in OnMenuCommand, or it appears as a blank entry.
QString MenuTextOf(UINT id)
{
    for (const MenuText& entry : kMenuTexts)
        if (entry.id == id) return GbkToQString(entry.text);
    return {};
}

void InformationBox(const char* text, const char* caption)
{
    MessageBox(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

// Stands for a separator in the id list. contextMenuEvent also takes zero as "nothing chosen", so
// no command may have this value as its id.
constexpr UINT kSeparator = 0;

}  // namespace

// Writes to id and animated only when it returns true; after false the caller's values are
// unchanged.
bool CMsgRichEdit::SelectedPictureTag(DWORD* id, bool* animated) const
{
    std::string body;
    std::vector<DWORD> ids;
    GetBodyText(body, ids, TRUE);
    // The three tests together mean one picture and nothing else. A picture followed by a letter
    // still gives one id, but the body is then longer than kPictureTagLength and is refused.
    if (ids.size() != 1 || body.size() != kPictureTagLength || !IsPictureTag(body)) return false;
    *id = ids.front();
    *animated = IsAnimatedPictureTag(body);
    return true;
}

BOOL CMsgRichEdit::CanSaveSelectedPicture() const
{
    DWORD id = 0;
    bool animated = false;
    return SelectedPictureTag(&id, &animated) && id != 0 && id != 0x7FFFFFFF ? TRUE : FALSE;
}

BOOL CMsgRichEdit::CanCopySelectedAsBitmap() const
{
    DWORD id = 0;
    bool animated = false;
    if (!SelectionHasPicture() || !SelectedPictureTag(&id, &animated) || animated) return FALSE;
    BOOL found = FALSE;
    // The left side of && is finished before found is read, so the flag tested is the one
    // FindPicture left behind. It is the same out-parameter that the methods below call
    // isAnimated; when it is set, the copy is refused.
    return !FindPicture(id, &found).isNull() && !found ? TRUE : FALSE;
}

// Collects the ids in display order first and makes the actions in one loop afterwards, so the
// rules for enabling an entry stand in one place for both modes.
std::unique_ptr<QMenu> CMsgRichEdit::BuildContextMenu()
{
    std::vector<UINT> ids;
    const bool bitmap = CanCopySelectedAsBitmap();
    if (m_nMode == kViewMode) {
        ids = {kMenuCopy, kSeparator};
        if (bitmap) ids.insert(ids.end(), {kMenuCopyAsPicture, kSeparator});
        ids.insert(ids.end(), {kMenuSelectAll, kSeparator, kMenuClearAll});
    } else {
        ids = {kMenuUndo, kSeparator, kMenuCut, kMenuCopy};
        if (bitmap) ids.push_back(kMenuCopyAsPicture);
        ids.insert(ids.end(), {kMenuPaste, kSeparator, kMenuClear, kSeparator, kMenuSelectAll, kSeparator, kMenuFont});
        // The loop below dereferences m_pSettings for this entry without testing it again, so the
        // null test here must stay.
        if (m_pSettings && m_nMode == kInputMode) ids.insert(ids.end(), {kSeparator, kMenuShowTyping});
    }
    if (CanSaveSelectedPicture()) ids.insert(ids.end(), {kSeparator, kMenuSaveAs, kMenuAddToFaces});

    const QTextCursor cursor = textCursor();
    const bool empty = document()->isEmpty();
    // characterCount includes the closing paragraph separator that a QTextDocument always has and
    // a cursor cannot select. For "abc" it is 4, and a full selection runs from 0 to 3, so 3 >= 3
    // counts as everything.
    const bool everythingSelected = cursor.selectionStart() == 0 && cursor.selectionEnd() >= document()->characterCount() - 1;
    auto menu = std::make_unique<QMenu>(this);
    for (const UINT id : ids) {
        if (id == kSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(MenuTextOf(id));
        action->setData(id);
        if (id == kMenuUndo) action->setEnabled(document()->isUndoAvailable());
        if (id == kMenuPaste) action->setEnabled(CanPasteAny());
        if (id == kMenuCut || id == kMenuCopy) action->setEnabled(!empty && cursor.hasSelection());
        if (id == kMenuClear) action->setEnabled(!empty);
        if (id == kMenuSelectAll) action->setEnabled(!empty && !everythingSelected);
        if (id == kMenuShowTyping) {
            action->setCheckable(true);
            action->setChecked(m_pSettings->ShowInputStatus != 0);
        }
    }
    return menu;
}

void CMsgRichEdit::contextMenuEvent(QContextMenuEvent* event)
{
    setFocus();
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    if (const UINT id = TrackChatMenu(menu.get(), event->globalPos())) OnMenuCommand(id);
}

void CMsgRichEdit::OnMenuCommand(UINT id)
{
    switch (id) {
    case kMenuUndo: undo(); break;
    case kMenuCut: cut(); break;
    case kMenuCopy: CopyWithPictures(); break;
    case kMenuPaste: PasteWithPictures(); break;
    case kMenuClear: textCursor().removeSelectedText(); break;
    case kMenuSelectAll: selectAll(); break;
    case kMenuFont: SendToParent(kFontCommandId); break;
    case kMenuShowTyping:
        // Any nonzero value turns into 0, and 0 into 1. The tick is read from the same field when
        // the menu is next built.
        if (m_pSettings) m_pSettings->ShowInputStatus = m_pSettings->ShowInputStatus ? 0 : 1;
        break;
    case kMenuClearAll: ClearAndSetText(""); break;
    case kMenuSaveAs: SaveSelectedPicture(); break;
    case kMenuAddToFaces: AddSelectedPictureToFaces(); break;
    case kMenuCopyAsPicture: CopySelectedAsBitmap(); break;
    default: break;
    }
}

// Prefers the picture's file, whose bytes are copied unchanged. Only a still picture without a
// file is written from the image held in the text; an animated one without a file fails at once.
void CMsgRichEdit::SaveSelectedPicture()
{
    DWORD id = 0;
    bool animated = false;
    if (!SelectedPictureTag(&id, &animated)) return;
    const std::string found = GetPictureFilePath(WorkFolder(), id, animated ? kPictureGif : kPictureBmp, TRUE, "");
    if (found.empty() && animated) return InformationBox("保存失败.", "保存失败");
    QImage bitmap;
    if (found.empty()) {
        BOOL isAnimated = FALSE;
        bitmap = FindPicture(id, &isAnimated);
        // Tested before the file dialog opens, so the user is not asked for a name when there is
        // nothing to save.
        if (bitmap.isNull()) return InformationBox("保存失败", "保存失败");
    }
    const SaveFileRequest request{found, animated ? "gif" : "bmp",
                                  animated ? "All Files (*.*)|*.*||" : "BMP图像文件(*.bmp)|*.bmp||"};
    const std::optional<std::string> chosen = ChooseSaveFile(WindowOfWidget(window()), request);
    if (!chosen) return;
    if (found.empty()) {
        if (SaveBitmapToBmpFile(bitmap, *chosen)) InformationBox("保存成功!", "保存成功");
        else InformationBox("保存失败", "保存失败");
        return;
    }
    std::string bytes;
    // && stops at a failed read, so the chosen file is not touched unless the source was read in
    // full.
    if (ReadWholeFile(found, bytes) && WriteFileAtomically(*chosen, bytes)) InformationBox("保存成功!", "保存成功");
    else InformationBox("保存失败!", "保存失败");
}

void CMsgRichEdit::CopySelectedAsBitmap()
{
    if (!CanCopySelectedAsBitmap()) return;
    DWORD id = 0;
    bool animated = false;
    // The result needs no test: CanCopySelectedAsBitmap has just succeeded with the same call on
    // the same selection.
    SelectedPictureTag(&id, &animated);
    BOOL isAnimated = FALSE;
    QGuiApplication::clipboard()->setImage(FindPicture(id, &isAnimated));
}

void CMsgRichEdit::AddSelectedPictureToFaces()
{
    DWORD id = 0;
    bool animated = false;
    if (!SelectedPictureTag(&id, &animated)) return;
    const std::string work = WorkFolder();
    std::string path = GetPictureFilePath(work, id, animated ? kPictureGif : kPictureBmp, TRUE, "");
    // A still picture that is only in the text is stored first, and goes again when the user cancels.
    std::string stored;
    if (path.empty()) {
        BOOL isAnimated = FALSE;
        // An animated picture is given a null image on purpose and leaves by the error below,
        // since a QImage holds a single frame.
        const QImage bitmap = animated ? QImage() : FindPicture(id, &isAnimated);
        if (bitmap.isNull()) return InformationBox("增加至自定义表情出错,未找到相应表情.", "增加失败");
        path = GetPictureFilePath(work, id, kPictureBmp, FALSE, "SendFace");
        if (!SaveBitmapToBmpFile(bitmap, path)) return InformationBox("增加至自定义表情出错.", "增加失败");
        // Set only after this method has written the file itself. A cancel therefore removes that
        // file, but not one that was found on disk at the start.
        stored = path;
    }
    CEditFaceDlg dialog(window());
    dialog.m_caption = "新增自定义表情";
    dialog.m_picturePath = path;
    dialog.m_name = PictureFileName(id, kPictureGif).substr(0, 8);
    if (dialog.DoModal() != IDOK) {
        if (!stored.empty()) RemovePath(stored);
        return;
    }
    // A user who never opened the face picker has no index yet: the face still goes in.
    EnsureFaceIndex(work);
    AddCustomFace(work, {id, "", true, true, dialog.m_name});
}
