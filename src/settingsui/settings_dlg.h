#pragma once
// The settings dialog "设置": a tree of page names on the left, one page at a time on the right. It is
// modeless; its owner (the buddy panel) creates it on first use and it goes with OK or Cancel. OK lets
// every page the user looked at write its values in a fixed order, saves the settings once and tells
// the running program what changed; a page that refuses keeps the dialog open and nothing is saved.
// Enter and Escape neither confirm nor cancel it.
#include "platform/message_window.h"
#include "platform/win_types.h"
#include "settingsui/settings_dlg_links.h"

#include <QDialog>

#include <array>
#include <functional>

class CSettings;
class CSettingsPage;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class CSettingsDlg : public QDialog, public MessageWindow {
public:
    // The pages in the order OK applies them (their "visited" index).
    enum PageIndex {
        kPersonalInfo, kSystem, kSendRecv, kGroupChat, kFunction, kNetwork, kDisplay,
        kSubnetIp, kSpamFilter, kMemoInfo, kPersonalize, kPlugin, kPageCount
    };

    CSettingsDlg();
    ~CSettingsDlg() override;

    // Shows the dialog with every page loaded from the settings; does nothing while it is visible.
    void Open(CSettings* settings, const SettingsDlgLinks& links);
    void OnTreeClick(QTreeWidgetItem* item);
    void OnOK();
    void OnCancel();

    // The page of an index; null for a page this program does not have.
    CSettingsPage* Page(int index) const { return m_pages[index]; }
    // Shows the page as a click on its tree item does.
    void ShowPage(int index);
    BOOL IsVisited(int index) const { return m_visited[index]; }

    CSettings* m_pSettings = nullptr;
    SettingsDlgLinks m_links;
    // Set by an owner: OK and Cancel then end the dialog for good (the owner forgets it); without one
    // they only hide it.
    std::function<void()> m_onClosed;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LoadPages();
    void Close();

    std::array<CSettingsPage*, kPageCount> m_pages{};
    std::array<BOOL, kPageCount> m_visited{};
    int m_nSavedPort = 0;  // the port stored when the dialog opened or last saved
    QTreeWidget* m_tree;
    QStackedWidget* m_pageArea;
};
