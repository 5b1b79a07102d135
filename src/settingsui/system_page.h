#pragma once
// Page "系统设置": start-up, version check, the chat log and its file, the work directory under which
// the data folder lives, the tray icons, the four global hot keys and where the settings are stored.
// Its Apply acts on the files and the desktop at once: it can create the work directory, move the
// chat log and the XML settings file into it, re-register hot keys and switch the storage.
#include "settingsui/settings_page.h"

#include <array>

class CHotKeyEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CSystemPage : public CSettingsPage {
public:
    explicit CSystemPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    // The XML path is offered only while the XML file is chosen and the settings are not kept beside
    // the program.
    void UpdateXmlPathControls();

    std::array<CHotKeyEdit*, 4> m_hotKeys{};

private:
    BOOL SettleWorkDirectory(const std::string& workDir);
    void MoveFilesToWorkDirectory(const std::string& workDir);
    void ApplyHotKeys();
    BOOL ApplyStorage();

    std::vector<BoundCheck> m_checks;
    QLineEdit* m_logPath;
    QPushButton* m_logBrowse;
    QLineEdit* m_workDir;
    QPushButton* m_workDirBrowse;
    std::array<QLineEdit*, 4> m_icons{};
    QRadioButton* m_inRegistry;
    QRadioButton* m_inXml;
    QLineEdit* m_xmlPath;
    QPushButton* m_xmlBrowse;
    QPushButton* m_myShares;
};
