/*
 * Turns the typed text into a key with FindKey and tests it, with the options read from the tick
 * boxes, against the rows of the tree or the list. A click on the find button runs OnOK, which
 * reads the ticks, picks the view by m_nMode and then offers the text to the history. With a null
 * pointer for the chosen view nothing is searched, but the text is still offered. The tree search
 * moves on from the caret, so repeated clicks step through the matches, while the list search
 * starts afresh each time.
 */
#include "mainwnd/find_buddy_dlg.h"

#include "controls/skinned_list.h"
#include "mainwnd/buddy_tree_ctrl.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

constexpr int kTextBox = 1045;
constexpr int kFirstFieldBox = 1046;
constexpr std::array<const char*, 5> kFieldNames = {"用户名", "主机名", "组 名", "IP地址", "登录名"};

}  // namespace

CFindBuddyDlg::CFindBuddyDlg(QWidget* parent)
    : QDialog(parent),
      m_textBox(new QComboBox(this)),
      m_findButton(DialogButton(this, IDOK, "查找")),
      m_closeButton(DialogButton(this, IDCANCEL, "关闭"))
{
    setWindowTitle(GbkToQString("查找"));
    CreateWindowHandle();
    m_textBox->setEditable(true);
    m_textBox->setInsertPolicy(QComboBox::NoInsert);  // the history takes texts by its own rule
    // What is typed is what is looked for: no completion from the history behind the caret.
    m_textBox->setCompleter(nullptr);
    m_textBox->setObjectName(QString::number(kTextBox));
    m_textBox->setMinimumWidth(180);

    auto* fields = new QGridLayout;
    // Three boxes to a row: i = 4 lands in row 1, column 1 and gets the object name 1050.
    for (std::size_t i = 0; i < m_fieldBoxes.size(); ++i) {
        m_fieldBoxes[i] = new QCheckBox(GbkToQString(kFieldNames[i]), this);
        m_fieldBoxes[i]->setObjectName(QString::number(kFirstFieldBox + static_cast<int>(i)));
        m_fieldBoxes[i]->setChecked(true);
        fields->addWidget(m_fieldBoxes[i], static_cast<int>(i / 3), static_cast<int>(i % 3));
    }
    m_findButton->setDefault(true);
    connect(m_findButton, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    auto* inputs = new QVBoxLayout;
    inputs->addWidget(new QLabel(GbkToQString("查找内容:"), this));
    inputs->addWidget(m_textBox);
    inputs->addWidget(new QLabel(GbkToQString("查找项:"), this));
    inputs->addLayout(fields);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(inputs);
    layout->addLayout(buttons);
    adjustSize();
}

CFindBuddyDlg::~CFindBuddyDlg()
{
    DestroyWindow();
}

void CFindBuddyDlg::ShowInFront()
{
    show();
    raise();
    activateWindow();
    m_textBox->setFocus();
}

// The indexes follow the order of kFieldNames, so a field moved there has to move here too, or a
// tick would steer the wrong option.
void CFindBuddyDlg::ReadOptions()
{
    m_options.userName = m_fieldBoxes[0]->isChecked();
    m_options.hostName = m_fieldBoxes[1]->isChecked();
    m_options.groupName = m_fieldBoxes[2]->isChecked();
    m_options.address = m_fieldBoxes[3]->isChecked();
    m_options.loginName = m_fieldBoxes[4]->isChecked();
}

void CFindBuddyDlg::OnOK()
{
    ReadOptions();
    // The box holds Unicode while the search and the history work on GBK bytes, so the text is
    // converted once and used for both.
    const std::string typed = QStringToGbk(m_textBox->currentText());
    const std::string key = FindKey(typed);
    if (m_nMode != 0) {
        if (m_pTree != nullptr) FindInTree(key);
    } else if (m_pList != nullptr) {
        FindInList(key);
    }
    RememberText(typed);
}

void CFindBuddyDlg::FindInTree(const std::string& key)
{
    CBuddyTreeCtrl& tree = *m_pTree;
    // Taken before the two calls that clear the selection, so the starting point does not depend
    // on what they do to the caret.
    const HTREEITEM caret = tree.GetCaretItem();
    // Only the match stays selected, so that stepping through the matches shows one at a time.
    tree.SelectAll(FALSE);
    tree.SelectItemFocus(nullptr);
    auto matches = [&](HTREEITEM row) {
        // A row without a buddy record gives null and is passed over.
        const BuddyRecord* buddy = tree.BuddyOfItem(row);
        return buddy != nullptr && BuddyMatchesFind(*buddy, key, m_options);
    };
    // Downwards from the caret only: a match above it is not found again.
    for (HTREEITEM row = caret != nullptr ? tree.GetNextItem(caret) : tree.GetRootItem(); row != nullptr;
         row = tree.GetNextItem(row)) {
        if (!matches(row)) continue;
        tree.EnsureVisible(row);
        tree.SelectItemFocus(row);
        return;
    }
    // The caret's own row is tried last, so a buddy that is the only match left stays selected
    // when the button is clicked again. If this fails too, the selection stays cleared.
    if (caret != nullptr && matches(caret)) {
        tree.EnsureVisible(caret);
        tree.SelectItemFocus(caret);
    }
}

void CFindBuddyDlg::FindInList(const std::string& key)
{
    CSkinListCtrl& list = *m_pList;
    list.clearSelection();
    int first = -1;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const auto columnText = [&list, row](int column) { return list.GetItemText(row, column); };
        if (!ListRowMatchesFind(columnText, key, m_options)) continue;
        // Select adds to the selection and Rows widens it from column 0 to the whole row. Earlier
        // matches therefore stay selected, and old selections go only through the clearSelection
        // above.
        list.selectionModel()->select(list.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (first < 0) first = row;
    }
    // Scrolling waits until the loop is done, so the view ends at the topmost match and not at the
    // last one; with no match it does not move.
    if (first >= 0) list.scrollTo(list.model()->index(first, 0));
}

void CFindBuddyDlg::RememberText(const std::string& typed)
{
    std::vector<std::string> history;
    for (int i = 0; i < m_textBox->count(); ++i)
        history.push_back(QStringToGbk(m_textBox->itemText(i)));
    // Only the last entry is copied back into the box, which relies on an accepted text standing
    // at the end of the vector.
    if (AddFindHistory(history, typed)) m_textBox->addItem(GbkToQString(history.back()));
}
