/*
 * Edits the user's shares in a checkbox list that is only a view: the rows live in the share list
 * object, and each change alters them there and then fills the control afresh. Ticks are the one
 * thing the user changes in the control itself, so they have to be copied back into the rows
 * before a change that keeps or reads them. Rows are loaded when the dialog is run, and the list
 * and its pins reach the settings only through OK.
 */
#include "transfer/my_shares_dlg.h"

#include "common/settings.h"
#include "common/settings_keys.h"
#include "common/size_text.h"
#include "common/string_helpers.h"
#include "controls/dialog_fields.h"
#include "controls/dropped_files.h"
#include "controls/skinned_list.h"
#include "desktop/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "transfer/file_list_images.h"
#include "transfer/share_password_dlg.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The title is GBK text, converted when the header is set; the width is handed to the list as it
// stands.
struct Column {
    const char* title;
    int width;
};
// The state stands before the long path, so that a share no longer served shows without scrolling.
constexpr Column kColumns[] = {{"名称", 150}, {"类型", 50}, {"大小", 70}, {"状态", 220}, {"全路径名", 320}};
// Bounds the length of the message box, however many items were left out.
constexpr std::size_t kLeftOutShown = 10;

// The items that did not fit the stored list: the first few by path, then how many more.
std::string LeftOutText(const std::vector<std::string>& leftOut)
{
    std::string text = "共享列表太长，以下 " + std::to_string(leftOut.size()) + " 项没有保存，别人看不到它们：";
    for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutShown; ++i) text += "\r\n" + leftOut[i];
    // With 12 items left out, ten paths are listed and this line counts the other 2; with exactly
    // 10 it is not added.
    if (leftOut.size() > kLeftOutShown) text += "\r\n……另有 " + std::to_string(leftOut.size() - kLeftOutShown) + " 项";
    return text;
}

// Tells three cases apart: served whole, served without the program's own places inside it (joined
// by "、"), and refused with the reason.
std::string ShareStateText(const MyShare& share)
{
    if (share.refusal == ShareRefusal::kNone) {
        if (share.ownPlaces.empty()) return "共享中";
        std::string text = "共享中（本程序自己的设置、密钥和数据不提供给别人：";
        for (std::size_t i = 0; i < share.ownPlaces.size(); ++i) text += (i == 0 ? "" : "、") + share.ownPlaces[i];
        return text + "）";
    }
    // Adding a refused item again pins its path anew, which can bring it back. For a root folder
    // or the program's own place no such advice is given, since the refusal lies in the place
    // itself and not in its pins.
    const char* remedy =
        share.refusal == ShareRefusal::kRootFolder || share.refusal == ShareRefusal::kOwnPlace ? "" : "（重新添加它即可恢复）";
    return std::string("已停止提供：") + RefusalText(share.refusal) + remedy;
}

}  // namespace

// The share list keeps a pointer to the id counter: the one in the settings, or the dialog's own
// when there are none. Ids given here therefore raise the setting at once, even if the dialog is
// cancelled later, and the settings object must outlive the dialog.
CMySharesDlg::CMySharesDlg(CSettings* settings, QWidget* parent)
    : QDialog(parent),
      m_pSettings(settings),
      m_shares(settings != nullptr ? &settings->FileShareNo : &m_noSettingsId),
      m_listCtrl(new CSkinListCtrl(this))
{
    setWindowTitle(GbkToQString("文件共享设置(支持文件拖放)"));
    setAcceptDrops(true);
    CreateWindowHandle();
    m_listCtrl->setObjectName("1081");
    m_listCtrl->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList titles;
    for (const Column& column : kColumns) titles << GbkToQString(column.title);
    m_listCtrl->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) m_listCtrl->setColumnWidth(i, kColumns[i].width);
    m_listCtrl->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT |
                                 LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINEHOT);
    m_listCtrl->setMinimumSize(680, 260);
    // The dialog takes the drops itself, so its handlers also get what is dropped over the list.
    m_listCtrl->setAcceptDrops(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listCtrl);
    auto* buttons = new QHBoxLayout;
    AddDialogButtons(this, buttons,
                     {{1145, "增加目录", [this] { OnAddFolder(); }},
                      {1146, "增加文件", [this] { OnAddFiles(); }},
                      {1147, "删除", [this] { OnDelete(); }},
                      {1148, "设置密码", [this] { OnSetPassword(); }},
                      {1150, "全选", [this] { OnTickAll(true); }},
                      {1149, "全不选", [this] { OnTickAll(false); }}});
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addLayout(OkCancelRow(this, [this] { OnOK(); }));
}

CMySharesDlg::~CMySharesDlg()
{
    // Pairs with CreateWindowHandle in the constructor.
    DestroyWindow();
}

int CMySharesDlg::DoModal()
{
    // Without settings nothing is loaded, and the dialog still opens with the rows it has.
    if (m_pSettings != nullptr)
        m_shares.Load(std::string(FixedFieldText(m_pSettings->FileShareInfo)), ReadSharePins(m_pSettings->xmlPath));
    FillList();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Rebuilds the control from the rows, ticks included, so row i of the control is item i of the
// share list. TakeTicks relies on that match. Ticks not yet taken over are lost here.
void CMySharesDlg::FillList()
{
    m_listCtrl->setRowCount(0);
    // A fresh set for each fill: icons of file types are appended to it and used by the index
    // given back.
    ImageList images = FileListBaseImages();
    const std::vector<MyShare>& rows = m_shares.Rows();
    m_listCtrl->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const MyShare& share = rows[static_cast<std::size_t>(i)];
        // Stays empty for folders, whose size is not known.
        char size[64] = {};
        if (share.isFile) FormatSizeText(size, sizeof size, static_cast<std::int64_t>(share.size), 0);
        m_listCtrl->SetItemText(i, 0, std::string(TrimWhiteSpace(share.name)));
        m_listCtrl->SetItemText(i, 1, share.isFile ? "文件" : "目录");
        m_listCtrl->SetItemText(i, 2, size);
        m_listCtrl->SetItemText(i, 3, ShareStateText(share));
        // The state can be longer than its column, so the whole text is in the tooltip too. The
        // cell must have been given its text first, because the item is used here without a null
        // check.
        m_listCtrl->item(i, 3)->setToolTip(GbkToQString(ShareStateText(share)));
        m_listCtrl->SetItemText(i, 4, std::string(TrimWhiteSpace(share.path)));
        // The desktop's icon for the file's type, the folder image for folders.
        const int image = share.isFile ? AppendFileTypeIcon(images, share.path) : kFileImageFolder;
        m_listCtrl->item(i, 0)->setIcon(images.value(image));
        m_listCtrl->SetCheck(i, share.ticked ? TRUE : FALSE);
    }
}

void CMySharesDlg::TakeTicks()
{
    std::vector<MyShare>& rows = m_shares.Rows();
    // Stops at the shorter of the two, so a control and rows of different length cannot be read
    // past the end.
    for (int i = 0; i < static_cast<int>(rows.size()) && i < m_listCtrl->GetItemCount(); ++i)
        rows[static_cast<std::size_t>(i)].ticked = m_listCtrl->GetCheck(i) != FALSE;
}

void CMySharesDlg::AddPaths(const std::vector<std::string>& paths)
{
    if (paths.empty()) return;
    // Taken before the refill, which would otherwise put back the ticks as the rows last knew
    // them.
    TakeTicks();
    // The result is ignored: an unreadable or already listed path is passed over and the rest are
    // still added.
    for (const std::string& path : paths) m_shares.Add(path);
    FillList();
}

void CMySharesDlg::OnAddFolder()
{
    AddPaths(ChooseFolder(GetSafeHwnd(), "增加文件夹:"));
}

void CMySharesDlg::OnAddFiles()
{
    AddPaths(ChooseOpenFiles(GetSafeHwnd(), true));
}

void CMySharesDlg::OnDelete()
{
    // The count and the removal both work on the rows, so the ticks have to be there first.
    TakeTicks();
    const int ticked = m_shares.TickedCount();
    if (ticked == 0) {
        MessageBox(GetSafeHwnd(), "您还没有选择要从列表中删除的文件(夹)", "提示", MB_OK | MB_ICONINFORMATION);
        return;
    }
    char question[160];
    std::snprintf(question, sizeof question, "您是否真有要从列表中删除选择的这 %d 个文件(夹)?", ticked);
    // Answering no leaves rows and ticks as they are.
    if (MessageBox(GetSafeHwnd(), question, "提示", MB_YESNO | MB_ICONQUESTION) == IDNO) return;
    m_shares.RemoveTicked();
    FillList();
}

void CMySharesDlg::OnSetPassword()
{
    CSharePasswordDlg dialog(this);
    dialog.m_pSettings = m_pSettings;
    dialog.DoModal();
}

void CMySharesDlg::OnTickAll(bool ticked)
{
    // Sets every row alike, so the ticks in the control need not be taken over first.
    m_shares.TickAll(ticked);
    FillList();
}

void CMySharesDlg::OnOK()
{
    TakeTicks();
    if (m_pSettings == nullptr) {
        MessageBox(GetSafeHwnd(), "设置失败！", "提示", MB_OK | MB_ICONWARNING);
        accept();
        return;
    }
    std::vector<std::string> leftOut;
    // Joined stops before an item that would not fit, so the copy into the fixed field does not
    // cut a path in half; the paths dropped are named to the user below.
    CopyStringN(m_pSettings->FileShareInfo, m_shares.Joined(&leftOut).c_str(), sizeof m_pSettings->FileShareInfo);
    // The pins go first and the settings are saved only if that worked, so a new list is not saved
    // when its pins could not be written.
    if (!WriteSharePins(m_pSettings->xmlPath, m_shares.JoinedPins()) ||
        !m_pSettings->Save(kSaveMainValues, TRUE, FALSE)) {
        MessageBox(GetSafeHwnd(), "设置失败！", "提示", MB_OK | MB_ICONWARNING);
    } else if (!leftOut.empty()) {
        MessageBox(GetSafeHwnd(), "设置成功！\r\n\r\n" + LeftOutText(leftOut), "提示", MB_OK | MB_ICONWARNING);
    } else {
        MessageBox(GetSafeHwnd(), "设置成功！", "提示", MB_OK | MB_ICONINFORMATION);
    }
    accept();
}

void CMySharesDlg::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without local paths is not accepted.
    if (!DroppedLocalPaths(*event->mimeData()).empty()) event->acceptProposedAction();
}

void CMySharesDlg::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> paths = DroppedLocalPaths(*event->mimeData());
    if (paths.empty()) return;
    event->acceptProposedAction();
    AddPaths(paths);
}
