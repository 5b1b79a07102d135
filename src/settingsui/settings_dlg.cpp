#include "settingsui/settings_dlg.h"

#include "settingsui/network_page_rules.h"

#include "common/settings.h"
#include "controls/artwork.h"
#include "desktop/window_opacity.h"
#include "controls/dialog_fields.h"
#include "platform/message_box.h"
#include "platform/sound_output.h"
#include "platform/text_encoding.h"
#include "settingsui/display_page.h"
#include "settingsui/function_page.h"
#include "settingsui/memo_info_page.h"
#include "settingsui/group_chat_page.h"
#include "settingsui/network_page.h"
#include "settingsui/network_page_rules.h"
#include "settingsui/personal_info_page.h"
#include "settingsui/personalize_page.h"
#include "settingsui/plugin_page.h"
#include "settingsui/send_recv_page.h"
#include "settingsui/spam_filter_page.h"
#include "settingsui/subnet_ip_page.h"
#include "settingsui/system_page.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

constexpr int kPageTreeId = 1253;
constexpr UINT kFirstPagePicture = 357;
constexpr int kPagePictureSide = 32;

// The tree's items from top to bottom: their texts and the pages they show.
struct TreeEntry {
    const char* text;
    int page;
};
constexpr TreeEntry kTreeEntries[] = {
    {"个人资料设置", CSettingsDlg::kPersonalInfo},
    {"系统设置", CSettingsDlg::kSystem},
    {"发送接收设置", CSettingsDlg::kSendRecv},
    {"群设置", CSettingsDlg::kGroupChat},
    {"功能设置", CSettingsDlg::kFunction},
    {"网络设置", CSettingsDlg::kNetwork},
    {"显示设置", CSettingsDlg::kDisplay},
    {"个性设置", CSettingsDlg::kPersonalize},
    {"网段好友IP设置", CSettingsDlg::kSubnetIp},
    {"屏蔽垃圾信息设置", CSettingsDlg::kSpamFilter},
    {"自定义信息设置", CSettingsDlg::kMemoInfo},
    {"插件管理及设置", CSettingsDlg::kPlugin},
};

}  // namespace

CSettingsDlg::CSettingsDlg() : m_tree(new QTreeWidget(this)), m_pageArea(new QStackedWidget(this))
{
    setWindowTitle(GbkToQString("设置"));
    CreateWindowHandle();
    m_pages[kPersonalInfo] = new CPersonalInfoPage(this);
    m_pages[kSystem] = new CSystemPage(this);
    m_pages[kSendRecv] = new CSendRecvPage(this);
    m_pages[kGroupChat] = new CGroupChatPage(this);
    m_pages[kFunction] = new CFunctionPage(this);
    m_pages[kNetwork] = new CNetworkPage(this);
    m_pages[kDisplay] = new CDisplayPage(this);
    m_pages[kSubnetIp] = new CSubnetIpPage(this);
    m_pages[kSpamFilter] = new CSpamFilterPage(this);
    m_pages[kMemoInfo] = new CMemoInfoPage(this);
    m_pages[kPersonalize] = new CPersonalizePage(this);
    m_pages[kPlugin] = new CPluginPage(this);

    m_tree->setObjectName(QString::number(kPageTreeId));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFixedWidth(150);
    m_tree->setIconSize(QSize(kPagePictureSide, kPagePictureSide));
    for (std::size_t position = 0; position < std::size(kTreeEntries); ++position) {
        const TreeEntry& entry = kTreeEntries[position];
        CSettingsPage* page = m_pages[entry.page];
        if (page == nullptr) continue;  // a page this program does not have
        auto* item = new QTreeWidgetItem(m_tree, QStringList{GbkToQString(entry.text)});
        // Each position of the tree has its picture, in the order of the tree.
        const QImage picture = MaskedBitmap(LoadBitmapResource(kFirstPagePicture + static_cast<UINT>(position)), 0x000000);
        if (!picture.isNull()) item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
        item->setData(0, Qt::UserRole, entry.page);
        m_pageArea->addWidget(page);
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnTreeClick(item); });
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
    m_visited.fill(FALSE);
    m_visited[m_tree->topLevelItem(0)->data(0, Qt::UserRole).toInt()] = TRUE;

    auto* pages = new QHBoxLayout;
    pages->addWidget(m_tree);
    pages->addWidget(m_pageArea, 1);
    QPushButton* ok = DialogButton(this, IDOK, "确定");
    QPushButton* cancel = DialogButton(this, IDCANCEL, "取消");
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addLayout(buttons);
}

CSettingsDlg::~CSettingsDlg()
{
    DestroyWindow();
}

void CSettingsDlg::Open(CSettings* settings, const SettingsDlgLinks& links)
{
    if (isVisible() || settings == nullptr) return;
    m_pSettings = settings;
    m_nSavedPort = settings->TovikPortNo;
    m_links = links;
    for (CSettingsPage* page : m_pages) {
        if (page == nullptr) continue;
        page->m_pSettings = settings;
        page->m_pLinks = &m_links;
    }
    if (settings->OtherOpacity != 0) ApplyOpacityPercent(this, settings->OtherOpacity);
    show();
    raise();
    activateWindow();
    for (int index = 0; index < kPageCount; ++index)
        m_visited[index] = m_pages[index] != nullptr && m_pages[index] == m_pageArea->currentWidget();
    LoadPages();
}

void CSettingsDlg::LoadPages()
{
    // The order in which the pages fill, the order of the tree.
    for (const TreeEntry& entry : kTreeEntries)
        if (CSettingsPage* page = m_pages[entry.page]) page->Load();
}

void CSettingsDlg::OnTreeClick(QTreeWidgetItem* item)
{
    if (item == nullptr) return;
    ShowPage(item->data(0, Qt::UserRole).toInt());
}

void CSettingsDlg::ShowPage(int index)
{
    if (index < 0 || index >= kPageCount || m_pages[index] == nullptr) return;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        if (item->data(0, Qt::UserRole).toInt() == index) m_tree->setCurrentItem(item);
    }
    m_pageArea->setCurrentWidget(m_pages[index]);
    m_visited[index] = TRUE;
}

void CSettingsDlg::OnOK()
{
    if (m_pSettings == nullptr) return;
    // Pages applied before a refusing one keep what they wrote; nothing is saved until all agree.
    for (int index = 0; index < kPageCount; ++index) {
        if (!m_visited[index] || m_pages[index] == nullptr) continue;
        if (!m_pages[index]->Apply()) return;
    }
    bool refresh = false, redrawTree = false, rebuildColumns = false, reloadTrayIcons = false;
    for (CSettingsPage* page : m_pages) {
        if (page == nullptr) continue;
        refresh = refresh || page->m_bRefresh;
        redrawTree = redrawTree || page->m_bRedrawTree;
        rebuildColumns = rebuildColumns || page->m_bRebuildColumns;
        reloadTrayIcons = reloadTrayIcons || page->m_bReloadTrayIcons;
        page->m_bRefresh = page->m_bRedrawTree = page->m_bRebuildColumns = page->m_bReloadTrayIcons = FALSE;
    }
    if (refresh && m_links.refreshBuddyList) m_links.refreshBuddyList();
    m_visited.fill(FALSE);
    m_visited[kPersonalInfo] = TRUE;
    const BOOL saved = m_pSettings->Save(kSaveMainValues, TRUE, FALSE);
    // The user may have mended the sound setup: a device that failed is tried again at the next sound.
    // Only here: the program saves its settings on its own too (a new recent contact), and a host could
    // then make every message try the device.
    RetrySoundDevice();
    if (redrawTree && m_pSettings->MembersShowMode != 0 && m_links.redrawBuddyTree) m_links.redrawBuddyTree();
    if (rebuildColumns && m_links.rebuildListColumns) m_links.rebuildListColumns();
    if (reloadTrayIcons && m_links.reloadTrayIcons) m_links.reloadTrayIcons();
    // The running program already follows the pages; kept open, the dialog lets OK try the save again.
    if (!saved) {
        MessageBox(GetSafeHwnd(), "设置失败！", "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    // The sockets keep their port until the next start; until then the list shows only the users
    // still on this one.
    if (m_pSettings->TovikPortNo != m_nSavedPort)
        MessageBox(GetSafeHwnd(), PortChangeNotice(m_pSettings->TovikPortNo), "提示",
                   MB_OK | MB_ICONINFORMATION);
    m_nSavedPort = m_pSettings->TovikPortNo;
    Close();
}

void CSettingsDlg::OnCancel()
{
    Close();
}

void CSettingsDlg::Close()
{
    hide();
    if (m_onClosed) m_onClosed();
}

void CSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter typed in any field must not apply the pages, nor Escape throw the edits away.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CSettingsDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    OnCancel();
}
