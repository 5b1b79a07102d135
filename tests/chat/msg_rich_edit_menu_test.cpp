/*
 * Checks the context menu of a message control: which items each mode and selection gives, when
 * they are enabled, and what the save, copy and add-to-faces commands do. A menu is built from the
 * control's state at that moment and is read back through the command id stored in each action.
 * Commands are sent straight to the control, without opening the menu. Message boxes and file
 * dialogs are answered by scripts that must be installed before the command runs, as nobody is
 * there to close them.
 */
#include "chat/msg_rich_edit_fixture.h"
#include "common/bitmap_files.h"
#include "common/packed_dib.h"
#include "common/picture_files.h"
#include "common/gif_writer.h"
#include "controls/dialog_fields.h"
#include "controls/modal_answer.h"
#include "desktop/file_dialog.h"
#include "media/edit_face_dlg.h"
#include "media/face_index.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "platform/message_box.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>


namespace {

constexpr UINT kSeparator = 0;

// Lists the command ids in menu order, with 0 for a separator, so one comparison covers both the
// items and their grouping.
std::vector<UINT> Ids(QMenu& menu)
{
    std::vector<UINT> ids;
    for (const QAction* action : menu.actions()) ids.push_back(action->isSeparator() ? kSeparator : action->data().toUInt());
    return ids;
}

// A missing item is recorded as a failure besides returning false; otherwise a check that an item
// is disabled would pass when the item is not there at all.
bool Enabled(QMenu& menu, UINT id)
{
    for (const QAction* action : menu.actions())
        if (!action->isSeparator() && action->data().toUInt() == id) return action->isEnabled();
    ADD_FAILURE() << "no item " << id;
    return false;
}

// Answers every message box and save dialog, keeping what they showed.
class ScriptedPrompts {
public:
    // The path given answers each save dialog while this object lives, and std::nullopt stands for
    // a cancelled one. The scripts write into this object's lists, so it must stay in place until
    // they are removed.
    explicit ScriptedPrompts(std::optional<std::string> savePath)
    {
        SetPromptScript([this](const PromptRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
        SetSaveFileScript([this, savePath](const SaveFileRequest& request) {
            requests.push_back(request);
            return savePath;
        });
    }
    // Both scripts hold a pointer to this object and would outlive it, so they are removed here,
    // even when an ASSERT leaves the test early.
    ~ScriptedPrompts()
    {
        SetPromptScript({});
        SetSaveFileScript({});
    }
    std::vector<std::string> boxes;
    std::vector<SaveFileRequest> requests;
};

}  // namespace

TEST_F(MsgRichEditTest, MenusOfViewsAndInputBoxes)
{
    QGuiApplication::clipboard()->clear();
    edit.m_nMode = CMsgRichEdit::kViewMode;
    EXPECT_EQ(Ids(*edit.BuildContextMenu()),
              (std::vector<UINT>{kMenuCopy, kSeparator, kMenuSelectAll, kSeparator, kMenuClearAll}));

    edit.m_nMode = CMsgRichEdit::kInputMode;
    const std::vector<UINT> input = {kMenuUndo,      kSeparator, kMenuCut,  kMenuCopy, kMenuPaste, kSeparator,
                                     kMenuClear,     kSeparator, kMenuSelectAll, kSeparator, kMenuFont};
    std::vector<UINT> withTyping = input;
    withTyping.insert(withTyping.end(), {kSeparator, kMenuShowTyping});
    EXPECT_EQ(Ids(*edit.BuildContextMenu()), withTyping);
    edit.m_nMode = 2;  // the multi-person input box has no typing item, nor has a box without settings
    EXPECT_EQ(Ids(*edit.BuildContextMenu()), input);
    edit.m_nMode = CMsgRichEdit::kInputMode;
    edit.m_pSettings = nullptr;
    EXPECT_EQ(Ids(*edit.BuildContextMenu()), input);

    // One still picture selected: copy as picture, save as.
    edit.m_pSettings = &settings;
    edit.InsertBitmap(Picture(Qt::red), 0x1234);
    edit.selectAll();
    std::vector<UINT> withPicture = withTyping;
    // Undo, separator, Cut and Copy fill places 0 to 3, so inserting at 4 puts the new item
    // between Copy and Paste.
    withPicture.insert(withPicture.begin() + 4, kMenuCopyAsPicture);
    withPicture.insert(withPicture.end(), {kSeparator, kMenuSaveAs, kMenuAddToFaces});
    EXPECT_EQ(Ids(*edit.BuildContextMenu()), withPicture);
}

TEST_F(MsgRichEditTest, MenuStatesFollowTheContent)
{
    // Content left by an earlier test would enable Paste, so the clipboard is emptied before the
    // first menu is built.
    QGuiApplication::clipboard()->clear();
    auto menu = edit.BuildContextMenu();
    for (UINT id : {kMenuUndo, kMenuCut, kMenuCopy, kMenuPaste, kMenuClear, kMenuSelectAll})
        EXPECT_FALSE(Enabled(*menu, id)) << id;

    edit.InsertTaggedText("abc", 0);
    menu = edit.BuildContextMenu();
    EXPECT_TRUE(Enabled(*menu, kMenuSelectAll));
    EXPECT_TRUE(Enabled(*menu, kMenuClear));
    EXPECT_FALSE(Enabled(*menu, kMenuCopy));  // nothing selected
    edit.selectAll();
    // Built again after the selection changed, since a menu already built keeps its old states.
    menu = edit.BuildContextMenu();
    EXPECT_FALSE(Enabled(*menu, kMenuSelectAll));  // all is selected already
    EXPECT_TRUE(Enabled(*menu, kMenuCopy));
    edit.OnMenuCommand(kMenuCopy);
    EXPECT_TRUE(Enabled(*edit.BuildContextMenu(), kMenuPaste));

    settings.ShowInputStatus = 1;
    // The setting starts at 1, so the first command turns it off and the second turns it on again.
    for (int expected : {0, 1}) {
        edit.OnMenuCommand(kMenuShowTyping);
        EXPECT_EQ(settings.ShowInputStatus, expected);
    }
    // No picture is selected, so no picture items follow and the typing item is the last one. Its
    // check mark shows the setting, now 1.
    EXPECT_TRUE(edit.BuildContextMenu()->actions().back()->isChecked());

    edit.OnMenuCommand(kMenuClearAll);
    EXPECT_TRUE(edit.document()->isEmpty());
}

TEST_F(MsgRichEditTest, SaveAsWritesTheFoundFileOrTheShownPicture)
{
    // A still picture that has no file: the shown bitmap is written, ".bmp" added to the typed name.
    edit.InsertBitmap(Picture(Qt::red), 0x1234);
    edit.selectAll();
    {
        // Each step has its own scope, so its lists start empty and its scripts are gone before
        // the next step installs others.
        ScriptedPrompts prompts(work + "/saved");
        edit.OnMenuCommand(kMenuSaveAs);
        ASSERT_EQ(prompts.requests.size(), 1u);
        EXPECT_EQ(prompts.requests[0].defaultName, "");
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"保存成功!"});
    }
    EXPECT_EQ(LoadBitmapFile(work + "/saved.bmp").pixelColor(0, 0), QColor(Qt::red));

    // A picture found in the folders is copied from its file, which is the default name.
    const std::string stored = GetPictureFilePath(work, 0x1234, kPictureBmp, FALSE, "RecvFace");
    // The stored file is blue while the control still shows red under the same id, so the colour
    // of the saved copy tells which of the two was used.
    ASSERT_TRUE(SaveBitmapToBmpFile(Picture(Qt::blue), stored));
    {
        ScriptedPrompts prompts(work + "/copy.bmp");
        edit.OnMenuCommand(kMenuSaveAs);
        EXPECT_EQ(prompts.requests.at(0).defaultName, stored);
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"保存成功!"});
    }
    EXPECT_EQ(LoadBitmapFile(work + "/copy.bmp").pixelColor(0, 0), QColor(Qt::blue));

    // Cancelling the dialog shows nothing.
    {
        ScriptedPrompts prompts(std::nullopt);
        edit.OnMenuCommand(kMenuSaveAs);
        EXPECT_EQ(prompts.requests.size(), 1u);
        EXPECT_TRUE(prompts.boxes.empty());
    }

    // An animated picture without a file cannot be saved.
    edit.ClearAndSetText("");
    // Id 0x4444 has no file in the fresh work folder. The shown bitmap is no substitute for an
    // animated picture, so the command fails before any save dialog is opened.
    edit.InsertEmoticon(0, 0x4444, FALSE, TRUE);
    edit.selectAll();
    {
        ScriptedPrompts prompts(work + "/never.gif");
        edit.OnMenuCommand(kMenuSaveAs);
        EXPECT_TRUE(prompts.requests.empty());
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"保存失败."});
    }
}

TEST_F(MsgRichEditTest, CopyAsPictureOnlyForOneStillPicture)
{
    edit.InsertBitmap(Picture(Qt::green), 0x1234);
    edit.selectAll();
    EXPECT_TRUE(edit.CanCopySelectedAsBitmap());
    edit.OnMenuCommand(kMenuCopyAsPicture);
    EXPECT_EQ(QGuiApplication::clipboard()->image().pixelColor(0, 0), QColor(Qt::green));

    edit.InsertTaggedText("x", 0);  // the picture is replaced by text
    // The id is the same as before, but the picture is now animated and stands after the "x". One
    // selection therefore serves both refusals below.
    edit.InsertEmoticon(0, 0x1234, FALSE, TRUE);
    edit.selectAll();
    EXPECT_FALSE(edit.CanCopySelectedAsBitmap());  // animated
    EXPECT_FALSE(edit.CanSaveSelectedPicture());  // more than the tag
}

TEST_F(MsgRichEditTest, AddToFacesTakesTheReceivedPictureUnderTheNameTyped)
{
    // A received GIF: named in the dialog, it moves into the user's faces.
    const std::string received = GetPictureFilePath(work, 0x5150, kPictureGif, FALSE, "RecvFace");
    ASSERT_TRUE(WriteFileAtomically(received, EncodeAnimatedGif({Picture(Qt::cyan, 12)}, 0)));
    edit.InsertGifFile(received, 0x5150);
    edit.selectAll();
    {
        ScriptedPrompts prompts(std::nullopt);
        // Registered before the command is sent, because the dialog is modal and OnMenuCommand
        // does not return until it has been closed.
        AnswerNextModal<CEditFaceDlg>([](CEditFaceDlg* dialog) {
            EXPECT_EQ(QStringToGbk(dialog->windowTitle()), "新增自定义表情");
            // The name offered is the picture id as eight hex digits, so 0x5150 becomes
            // "00005150"; the test then types over it.
            EXPECT_EQ(EditText(dialog->m_nameEdit), "00005150");
            SetEditText(dialog->m_nameEdit, "青色");
            static_cast<QPushButton*>(DialogControl(dialog, IDOK))->click();
        });
        edit.OnMenuCommand(kMenuAddToFaces);
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"已成功添加至表情库!"});
    }
    FaceIndex index;
    ASSERT_TRUE(ReadFaceIndex(FaceIndexPathOf(work), index));
    ASSERT_EQ(index.faces.size(), 1u);
    EXPECT_EQ(index.faces[0].tip, "青色");
    // The GIF keeps its id while it changes folders, and the received copy must be gone, so this
    // is a move and not a second copy.
    EXPECT_TRUE(PathExists(GetPictureFilePath(work, 0x5150, kPictureGif, FALSE, "CustomFace")));
    EXPECT_FALSE(PathExists(received));

    // A still picture only in the text is stored for the dialog and goes again when it is cancelled.
    edit.ClearAndSetText("");
    edit.InsertBitmap(Picture(Qt::red), 0x6160);
    edit.selectAll();
    {
        ScriptedPrompts prompts(std::nullopt);
        // Rejecting the dialog ends the command quietly: neither the success box nor a failure box
        // may appear.
        AnswerNextModal<CEditFaceDlg>([](CEditFaceDlg* dialog) { dialog->reject(); });
        edit.OnMenuCommand(kMenuAddToFaces);
        EXPECT_TRUE(prompts.boxes.empty());
    }
    EXPECT_FALSE(PathExists(GetPictureFilePath(work, 0x6160, kPictureBmp, TRUE, "")));
}
