#pragma once
// The list of installed plug-ins shared by the settings dialog's plug-in page and the plug-in manager:
// one row per plug-in (running ones first), a button that marks the selected one to run or to stay
// stopped at the next start (editing the panel's paused text), its own settings for a running one,
// and the plug-in folder opened on the desktop.
#include "settingsui/plugin_pause_rules.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QGroupBox;
class QPushButton;
class QTableWidget;

class CPluginListPanel : public QWidget {
public:
    explicit CPluginListPanel(QWidget* parent = nullptr);

    // The rows anew, their states from the paused text; the folder shown above the list and opened by
    // its button (empty: no folder to open).
    void Load(PluginPanelLinks links, std::string pausedText, const std::string& folder);
    const std::string& PausedText() const { return m_paused; }

    void OnListClick();
    void OnToggle();
    void OnSettings();
    void OnOpenFolder();

    QTableWidget* m_list;
    QPushButton* m_toggle;

private:
    void FillPluginList();
    int SelectedRow() const;
    void SetRowState(int row, bool paused);

    PluginPanelLinks m_links;
    std::vector<PluginRow> m_rows;
    std::string m_paused;
    std::string m_folder;
    QGroupBox* m_frame;
};
