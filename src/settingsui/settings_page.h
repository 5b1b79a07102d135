#pragma once
// What every page of the settings dialog shares: the settings it edits, the links to the running
// program its opener gives (settings_dlg_links.h), the refresh flag that OK reads, and the caption
// strip at its top. A page loads its controls from the settings when the dialog opens and writes them
// back in Apply, which refuses (FALSE, the user told why) when a value does not pass its check.
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QWidget>

#include <vector>

class CSettings;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QVBoxLayout;
struct SettingsDlgLinks;

class CSettingsPage : public QWidget, public MessageWindow {
public:
    CSettingsPage(int pageId, const char* caption, QWidget* parent = nullptr);
    ~CSettingsPage() override;

    // The controls from the settings (the dialog's opening).
    virtual void Load() = 0;
    // The controls into the settings; FALSE when a check fails.
    virtual BOOL Apply() = 0;

    CSettings* m_pSettings = nullptr;
    const SettingsDlgLinks* m_pLinks = nullptr;
    BOOL m_bRefresh = FALSE;  // the buddy list must be refreshed after OK
    // What else OK must redo after the save: the buddy tree's drawing, the list's columns, the tray icons.
    BOOL m_bRedrawTree = FALSE;
    BOOL m_bRebuildColumns = FALSE;
    BOOL m_bReloadTrayIcons = FALSE;

protected:
    // The column under the caption strip where the page's controls go.
    QVBoxLayout* Body() const { return m_body; }

private:
    QVBoxLayout* m_body;
};

// The first free row of a grid (an empty grid still counts one row).
int NextGridRow(const QGridLayout* grid);

// A check box that shows one int setting (non-zero ticked) and writes it back as 0 or 1.
struct SettingCheck {
    int id;
    const char* text;
    int CSettings::*value;
};
struct BoundCheck {
    QCheckBox* box;
    int CSettings::*value;
};
// The boxes of the table, added to the grid in `columns` columns from its current last row.
std::vector<BoundCheck> AddSettingChecks(QWidget* page, QGridLayout* grid, const std::vector<SettingCheck>& table,
                                         int columns = 1);
void LoadSettingChecks(const std::vector<BoundCheck>& boxes, const CSettings& settings);
void ApplySettingChecks(const std::vector<BoundCheck>& boxes, CSettings& settings);

// A whole number typed into an edit, checked against its range as a dialog takes values in: outside
// it (or not a number) the user is told the range, the edit gets the focus and nothing is read.
BOOL ReadNumberEdit(QLineEdit* edit, int lowest, int highest, int* value);
void SetNumberEdit(QLineEdit* edit, int value);
