#pragma once
// Page "显示设置": what the buddy views show and in which order (the two lines with large icons, the
// line with small icons, the list's columns, the identity of other-subnet computers), the buddy
// tooltip's template, automatic column widths, the saved column widths and a custom forum link.
#include "settingsui/field_order_rules.h"
#include "settingsui/settings_page.h"

#include <array>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

class CDisplayPage : public CSettingsPage {
public:
    explicit CDisplayPage(QWidget* parent = nullptr);
    void Load() override;
    BOOL Apply() override;
    // "保存当前列宽度": stores the buddy list's column widths at once.
    void SaveColumnWidths();

    enum OrderTree { kLargeFirstLine, kLargeSecondLine, kSmallLine, kListColumns, kIdentity, kOrderTreeCount };
    QTreeWidget* Tree(int which) const { return m_trees[which]; }
    // The tree's selected field one place up or down (nothing for the identity tree, whose order is fixed).
    void MoveSelected(int which, bool down);

private:
    void FillTree(int which, const std::vector<OrderItem>& items);
    std::vector<OrderItem> TreeItems(int which) const;

    std::array<QTreeWidget*, kOrderTreeCount> m_trees{};
    QCheckBox* m_autoWidth;
    QPlainTextEdit* m_template;
    QComboBox* m_fieldNames;
    QCheckBox* m_customForum;
    QLineEdit* m_forumName;
    QLineEdit* m_forumWeb;
};
