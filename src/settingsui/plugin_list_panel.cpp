/*
 * Lists the plug-ins in a table and edits, in memory, the text that names the paused ones. Load
 * takes over the links, the text and the folder and fills the table; m_rows keeps the table's
 * order, so a table row also indexes m_rows. Selecting a row sets the toggle button's caption, and
 * OnToggle acts on that caption. Nothing is saved here: the owner fetches the edited text with
 * PausedText.
 */
#include "settingsui/plugin_list_panel.h"

#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text_encoding.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Must match the place of "状态" in the column list and of the blank entry in FillPluginList.
constexpr int kStateColumn = 1;
constexpr char kRunning[] = "运行";
constexpr char kStopped[] = "停止";

}  // namespace

CPluginListPanel::CPluginListPanel(QWidget* parent)
    : QWidget(parent),
      m_list(DialogReportList(this, 1278,
                              {{"插件名", 90}, {"状态", 38}, {"插件作者", 65}, {"插件描述", 200}, {"插件路径", 400},
                               {"GUID", 240}})),
      m_frame(new QGroupBox(GbkToQString("插件列表："), this))
{
    m_frame->setObjectName("1279");
    m_list->setMinimumSize(480, 220);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->addWidget(m_list);

    auto* buttons = new QHBoxLayout;
    AddDialogButtons(this, buttons, {
        {1281, "启动", [this] { OnToggle(); }},
        {1004, "插件设置", [this] { OnSettings(); }},
        {1283, "打开插件目录", [this] { OnOpenFolder(); }},
    });
    buttons->addStretch();
    // Looked up by object name, so this must come after AddDialogButtons has made the button.
    m_toggle = findChild<QPushButton*>("1281");
    auto* hint = new QLabel(GbkToQString("如需加载新插件，请点击'打开插件目录'按钮，拷贝插件至此目录.(加载、启动、停止插件后需重启程序后才生效)"), this);
    hint->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame, 1);
    layout->addLayout(buttons);
    layout->addWidget(hint);
    // The selection signal also comes when the row is changed with the keyboard, so the caption
    // follows there too.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, [this] { OnListClick(); });
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { OnSettings(); });
}

void CPluginListPanel::Load(PluginPanelLinks links, std::string pausedText, const std::string& folder)
{
    // The links and the text must be in place before FillPluginList, which takes the rows from the
    // one and their states from the other.
    m_links = std::move(links);
    m_paused = std::move(pausedText);
    m_folder = folder;
    m_frame->setTitle(GbkToQString(folder.empty() ? "插件路径:" : "插件所在目录:" + folder));
    FillPluginList();
}

void CPluginListPanel::FillPluginList()
{
    // Going down to no rows deletes the old items, and with them the selection.
    m_list->setRowCount(0);
    m_rows = m_links.rows ? m_links.rows() : std::vector<PluginRow>{};
    m_list->setRowCount(static_cast<int>(m_rows.size()));
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const PluginRow& plugin = m_rows[static_cast<size_t>(row)];
        // The state cell starts blank but has to exist, because SetRowState writes through item(),
        // which is null for a cell without one.
        const std::string texts[] = {plugin.name, "", plugin.author, plugin.description, plugin.path, plugin.clsidText};
        for (int column = 0; column < static_cast<int>(std::size(texts)); ++column)
            m_list->setItem(row, column, new QTableWidgetItem(GbkToQString(texts[column])));
        // The state comes from the paused text and not from plugin.running, so it shows what is
        // marked for the next start.
        SetRowState(row, IsPausedIn(m_paused, plugin.clsidText));
    }
}

int CPluginListPanel::SelectedRow() const
{
    const QList<QTableWidgetItem*> selected = m_list->selectedItems();
    // A selected row gives one item per cell, all with the same row, so the first is enough; -1
    // stands for no selection.
    return selected.isEmpty() ? -1 : selected.first()->row();
}

void CPluginListPanel::SetRowState(int row, bool paused)
{
    m_list->item(row, kStateColumn)->setText(GbkToQString(paused ? kStopped : kRunning));
}

void CPluginListPanel::OnListClick()
{
    // The button names what it will do to the selected row.
    const int row = SelectedRow();
    if (row < 0) return;
    const bool running = m_list->item(row, kStateColumn)->text() == GbkToQString(kRunning);
    m_toggle->setText(GbkToQString(running ? kStopped : kRunning));
}

void CPluginListPanel::OnToggle()
{
    const int row = SelectedRow();
    if (row < 0) return;
    const std::string& clsidText = m_rows[static_cast<size_t>(row)].clsidText;
    // A row at "运行" has the caption "停止", so a click takes the pausing branch and the caption
    // becomes "运行"; the next click resumes. If the paused text has no room for the class,
    // PauseInText returns false and both state and caption stay.
    if (m_toggle->text() == GbkToQString(kRunning)) {
        ResumeInText(m_paused, clsidText);
        SetRowState(row, false);
        m_toggle->setText(GbkToQString(kStopped));
    } else if (PauseInText(m_paused, clsidText)) {
        SetRowState(row, true);
        m_toggle->setText(GbkToQString(kRunning));
    }
}

void CPluginListPanel::OnSettings()
{
    const int row = SelectedRow();
    // The row test must come first, as it guards the index. running is the plug-in's present
    // state, so one just marked "停止" can still open its settings.
    if (row < 0 || !m_rows[static_cast<size_t>(row)].running || !m_links.showSettings) return;
    m_links.showSettings(m_rows[static_cast<size_t>(row)].clsidText);
}

void CPluginListPanel::OnOpenFolder()
{
    if (m_folder.empty()) return;
    const ProgramStartResult started = OpenWithDesktopHandler(m_folder + "/");
    if (!started.Started()) MessageBox(nullptr, started.reason.c_str(), "提示", MB_OK | MB_ICONINFORMATION);
}
