/*
 * Lets the user edit a list of addresses and address ranges, with two address fields, file export
 * and import, and an import from IP Messenger. The list widget itself holds the data: Fill loads
 * it, Entries reads it back, and every duplicate check goes through its texts. Changes are
 * reported to the owner only through m_bModified, which this code sets and never clears.
 */
#include "settingsui/subnet_ip_editor.h"

#include "common/ip_address_text.h"
#include "common/settings_persist.h"
#include "common/string_helpers.h"
#include "desktop/file_dialog.h"
#include "desktop/widget_windows.h"
#include "controls/dialog_fields.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "settingsui/group_rights_dlg.h"
#include "settingsui/subnet_entries.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const SaveFileRequest kTextFileRequest{{}, "txt", "Text Files (*.txt)|*.txt|"};

void Tell(HWND owner, const char* text)
{
    MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

// `dialogStyle` picks the id and label of the clear button and makes add, remove and clear set
// m_bModified even when the list stays the same. The two imports set it only for entries they
// really add.
CSubnetIpEditor::CSubnetIpEditor(bool dialogStyle, QWidget* parent)
    : QWidget(parent),
      m_from(IpAddressEdit(this, 1081)),
      m_to(IpAddressEdit(this, 1082)),
      m_list(new QListWidget(this)),
      m_bEveryClickModifies(dialogStyle)
{
    m_list->setObjectName("1142");
    m_list->setSortingEnabled(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* fields = new QVBoxLayout;
    fields->addWidget(new QLabel(GbkToQString("从"), this));
    fields->addWidget(m_from);
    fields->addWidget(new QLabel(GbkToQString("到"), this));
    fields->addWidget(m_to);
    auto* buttons = new QVBoxLayout;
    AddDialogButtons(this, buttons, {
        {1003, "增加>>", [this] { AddRange(); }},
        {1004, "移除<<", [this] { RemoveSelected(); }},
        {1001, "导出", [this] { ExportList(); }},
        {1002, "导入", [this] { ImportList(); }},
        {1005, "导入原飞鸽中的好友", [this] { ImportFromIpMsg(); }},
    });
    AddDialogButtons(this, buttons, {{dialogStyle ? 1007 : 1006, dialogStyle ? "全部清空" : "清空", [this] { ClearList(); }}});
    fields->addStretch();
    buttons->addStretch();
    grid->addLayout(fields, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(m_list, 0, 2);
    grid->setColumnStretch(2, 1);
    // textEdited is emitted for the user's typing but not for setText, so adjusting one field does
    // not bounce back to the other.
    connect(m_from, &QLineEdit::textEdited, this, [this] { OnAddressChanged(m_from, m_to); });
    connect(m_to, &QLineEdit::textEdited, this, [this] { OnAddressChanged(m_to, m_from); });
}

HWND CSubnetIpEditor::Owner() const
{
    return WindowOfWidget(window());
}

void CSubnetIpEditor::Fill(const std::vector<std::string>& entries)
{
    SetIpAddressEdit(m_from, 0);
    SetIpAddressEdit(m_to, 0);
    m_list->clear();
    for (const std::string& entry : entries)
        m_list->addItem(GbkToQString(entry));
}

std::vector<std::string> CSubnetIpEditor::Entries() const
{
    std::vector<std::string> entries;
    for (int row = 0; row < m_list->count(); ++row)
        entries.push_back(QStringToGbk(m_list->item(row)->text()));
    return entries;
}

// Compares exact texts, so callers have to pass an entry in its normal form.
bool CSubnetIpEditor::Holds(const std::string& text) const
{
    for (const std::string& entry : Entries())
        if (entry == text) return true;
    return false;
}

void CSubnetIpEditor::OnAddressChanged(QLineEdit* changed, QLineEdit* other)
{
    SetIpAddressEdit(other, AddressOnSameNetwork(ReadIpAddressEdit(changed), ReadIpAddressEdit(other)));
}

void CSubnetIpEditor::AddRange()
{
    if (m_bEveryClickModifies) m_bModified = TRUE;
    std::vector<std::string> blockers;
    const std::optional<std::string> entry = RangeEntry(ReadIpAddressEdit(m_from), ReadIpAddressEdit(m_to), &blockers);
    if (!entry) return;
    for (const std::string& listed : Entries()) {
        const std::string trimmed(TrimWhiteSpace(listed));
        if (std::find(blockers.begin(), blockers.end(), trimmed) != blockers.end()) return;
    }
    m_list->addItem(GbkToQString(*entry));
    m_bModified = TRUE;
}

void CSubnetIpEditor::RemoveSelected()
{
    if (m_bEveryClickModifies) m_bModified = TRUE;
    const int row = m_list->currentRow();
    // The current row can remain set when nothing is selected, so both are tested.
    if (row < 0 || m_list->selectedItems().isEmpty()) return;
    // Read before the item is deleted; the entry goes back into the fields, where it can be
    // corrected and added again.
    const auto [from, to] = AddressesOfEntry(QStringToGbk(m_list->item(row)->text()));
    SetIpAddressEdit(m_from, from);
    SetIpAddressEdit(m_to, to);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    // The next entry has moved into this row, so repeated clicks remove one after another. After
    // the last row nothing is set.
    if (row < m_list->count()) m_list->setCurrentRow(row);
    m_bModified = TRUE;
}

void CSubnetIpEditor::ClearList()
{
    if (MessageBox(Owner(), "您是否真的要清空下列列表中的所有IP?", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The count must be read before clear() empties the list.
    if (m_bEveryClickModifies || m_list->count() > 0) m_bModified = TRUE;
    m_list->clear();
}

void CSubnetIpEditor::ExportList()
{
    const std::optional<std::string> path = ChooseSaveFile(Owner(), kTextFileRequest);
    if (!path) return;
    // Exports what the list shows now, including edits not yet saved.
    Tell(Owner(), WriteFileAtomically(*path, SubnetExportText(Entries())) ? "导出成功！" : "导出失败！");
}

void CSubnetIpEditor::ImportList()
{
    const std::optional<std::string> path = ChooseOpenFile(Owner(), kTextFileRequest);
    std::string text;
    if (!path || !ReadWholeFile(*path, text)) return;  // a file that cannot be opened ends the command
    const std::optional<std::vector<std::string>> entries = SubnetImportEntries(text);
    if (!entries) {
        Tell(Owner(), "导入失败！文件格式错误");
        return;
    }
    for (const std::string& entry : *entries) {
        // Added entries are seen by the next check, so a line repeated in the file is added once.
        if (Holds(entry)) continue;
        m_list->addItem(GbkToQString(entry));
        m_bModified = TRUE;
    }
    Tell(Owner(), "导入成功！");
}

void CSubnetIpEditor::ImportFromIpMsg()
{
    std::vector<std::string> found;
    ImportIPMsgBroadcastList(found);
    if (found.empty()) {
        Tell(Owner(), "导入失败！末发现原飞鸽中的网段好友IP数据.");
        return;
    }
    if (MessageBox(Owner(), IpMsgImportQuestion(found).c_str(), "提示", MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
    for (const std::string& text : found) {
        std::string normal;
        // Unlike the file import, these texts arrive unchecked, so they are validated and
        // normalised here; invalid ones are passed over.
        if (!ValidateIpEntry(std::string(TrimWhiteSpace(text)), &normal) || Holds(normal)) continue;
        m_list->addItem(GbkToQString(normal));
        m_bModified = TRUE;
    }
    Tell(Owner(), "导入成功！");
}
