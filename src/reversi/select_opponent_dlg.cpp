/*
 * Shows the candidates for a LAN game and invites the chosen one. Rows are added from outside
 * through AddBuddyRow; accept checks the selection, reads the address back out of the row and
 * passes it to the GameLanLink, which the dialog uses but does not own.
 */
#include "reversi/select_opponent_dlg.h"

#include "reversi/game_lan_link.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kNote = u"注：用户好友列表中只能显示对方也有黑白棋插件的好友，如果您要下棋的好友不在好友列表中，请打开设置中的插件设置及"
                      "管理面板，点击打开插件目录按钮，把PelorinGame.so这黑白棋插件动态库以文件形式发送给好友。对方接收时"
                      "把这动态库接收在插件目录，再运行托维克即可。"_s;

// Place of the address among the values in AddBuddyRow, counted from 0: the memo name is 0, the
// address 5. Reordering those values means changing this number too.
constexpr int kIpField = 5;

}  // namespace

CSelectOpponentDlg::CSelectOpponentDlg(GameLanLink* lan, QWidget* parent)
    : QDialog(parent), m_lan(lan), m_list(new CBuddyListCtrl(this))
{
    setWindowTitle(u"请选择您要挑战的黑白棋好友："_s);
    m_list->SetColumns(u"123456"_s);
    auto* note = new QPlainTextEdit(kNote, this);
    note->setReadOnly(true);
    note->setMaximumHeight(80);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectOpponentDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSelectOpponentDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(620, 360);
}

void CSelectOpponentDlg::AddBuddyRow(const QString& memoName, const QString& hostName, const QString& loginName,
                                     const QString& group, const QString& memoGroup, const QString& ip)
{
    // The current row count as position puts the new row at the end.
    m_list->AddRow(m_list->topLevelItemCount(), kIpField,
                   {memoName, hostName, loginName, group, memoGroup, ip});
    m_list->AutoSizeColumns();
}

void CSelectOpponentDlg::accept()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.size() != 1) {
        QMessageBox::information(this, u"黑白棋"_s,
                                 selected.isEmpty() ? u"您还没有选择好友。"_s : u"您只能选择一个好友"_s);
        // Returning without the base accept keeps the dialog open, so the user can correct the
        // selection.
        return;
    }
    // A field number is not a column number, so the column is looked up; a negative result leaves
    // the address empty and no invitation is sent.
    const int column = m_list->ColumnOf(kIpField);
    const QString ip = column >= 0 ? selected.front()->text(column) : QString();
    if (m_lan != nullptr && !ip.isEmpty()) m_lan->Invite(ip);
    QDialog::accept();
}
