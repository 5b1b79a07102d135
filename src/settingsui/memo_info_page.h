#pragma once
// Page "自定义信息设置": the memo groups the user filed buddies under and the memo names with their
// contact details, both keyed by the buddy's identity text. Rows are changed or deleted on the page's
// own copy; OK writes back only the kind of rows that changed. Export and import of both as an XML
// file go through the main window.
#include "settingsui/settings_page.h"

#include <string>
#include <vector>

class QTableWidget;

class CMemoInfoPage : public CSettingsPage {
public:
    explicit CMemoInfoPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;

    void OnChangeGroup();
    void OnDeleteGroup();
    void OnChangeMemo();
    void OnDeleteMemo();
    void OnExport();
    void OnImport();

    struct GroupRow {
        std::string key;
        std::string text;  // the memo name or the online buddy, with the key as shown
        std::string group;
    };
    struct MemoRow {
        std::string key;
        std::string name;
        std::string info;
    };
    std::vector<GroupRow> m_groupRows;
    std::vector<MemoRow> m_memoRows;
    BOOL m_bGroupsChanged = FALSE;
    BOOL m_bNamesChanged = FALSE;

private:
    void FillGroupList();
    void FillMemoList();
    // The selected row of the list, or -1 after telling the user that none is.
    int SelectedRow(QTableWidget* list, std::size_t rows, const char* missingText);
    bool ConfirmDelete();

    QTableWidget* m_groupList;
    QTableWidget* m_memoList;
};
