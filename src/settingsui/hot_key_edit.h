#pragma once
// The hot-key field: pressing a combination shows it ("Ctrl + Alt + X") and keeps it as the control
// value of the settings, the key's virtual-key code in the low byte and the flags (1 Shift, 2 Ctrl,
// 4 Alt) in the high byte. Backspace or Delete alone clears it.
#include "platform/win_types.h"

#include <QLineEdit>

class CHotKeyEdit : public QLineEdit {
public:
    explicit CHotKeyEdit(int id, QWidget* parent = nullptr);
    WORD Value() const { return m_value; }
    void SetValue(WORD value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    WORD m_value = 0;
};

// The virtual-key code of a Qt key (letters, digits, F1 to F24, and a few named keys); 0 for none.
UINT VirtualKeyOfQtKey(int key);
// "Ctrl + Alt + X" for a control value; empty for 0.
std::string HotKeyText(WORD value);
