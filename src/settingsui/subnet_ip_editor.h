#pragma once
// The other-subnet list's editor, shared by the settings page "网段好友IP设置" and the dialog
// "增加其它网段好友": two address fields, the sorted list of entries, and adding, removing, clearing,
// export, import and the import of IP Messenger's broadcast lists. The two hosts differ only in when
// they count a click as a change (`m_bEveryClickModifies`) and in their clear button's id and text.
#include "platform/win_types.h"

#include <QWidget>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

class CSubnetIpEditor : public QWidget {
public:
    CSubnetIpEditor(bool dialogStyle, QWidget* parent = nullptr);

    // Both fields at 0 and the list filled with the entries in order.
    void Fill(const std::vector<std::string>& entries);
    std::vector<std::string> Entries() const;

    void AddRange();
    void RemoveSelected();
    void ClearList();
    void ExportList();
    void ImportList();
    void ImportFromIpMsg();
    // Typing into one field keeps the other in the same /24 network.
    void OnAddressChanged(QLineEdit* changed, QLineEdit* other);

    BOOL m_bModified = FALSE;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QListWidget* m_list;

private:
    bool Holds(const std::string& text) const;
    HWND Owner() const;

    bool m_bEveryClickModifies;
};
