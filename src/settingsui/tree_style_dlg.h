#pragma once
// The dialog "自定义树型控件风格": the buddy tree's background style, its picture, placement and
// gradient, the colours of its rows and texts. "应用" stores the values and shows them on the tree at
// once through the tree link; its opener decides what stays after OK or Cancel.
#include "platform/message_window.h"
#include "platform/win_types.h"
#include "settingsui/tree_style_values.h"

#include <QDialog>

#include <functional>

class CFODropColorButton;
class CSettings;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CTreeStyleDlg : public QDialog, public MessageWindow {
public:
    explicit CTreeStyleDlg(QWidget* parent = nullptr);
    ~CTreeStyleDlg() override;

    int DoModal();
    void OnApply();
    void OnDefaults();
    void OnBrowsePicture();
    void OnBuiltInPicture();

    CSettings* m_pSettings = nullptr;
    // Loads the stored background onto the tree, fills the view anew when asked, and redraws; empty
    // while the panel has no tree.
    std::function<void(bool refill)> m_applyToTree;
    TreeStyleValues m_values = DefaultTreeStyleValues();
    BOOL m_bApplied = FALSE;

private:
    void ShowValues();
    void TakeValues();

    QButtonGroup* m_style;
    QCheckBox* m_builtInPicture;
    QLineEdit* m_picturePath;
    QPushButton* m_browse;
    QButtonGroup* m_placement;
    QButtonGroup* m_gradient;
    QCheckBox* m_hideHost;
    std::array<CFODropColorButton*, kTreeStyleColourCount> m_colours{};
};

// The message of a picture file that is not there: the path and "  不存在".
void TellMissingTreePicture(const std::string& path);
