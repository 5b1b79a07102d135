/*
 * Turns key presses in a read-only field into a packed hot-key value and that value back into
 * text. A press goes through VirtualKeyOfQtKey, is joined with the modifier flags and reaches
 * SetValue, which keeps the value and redraws the text with HotKeyText. Both directions search
 * kNamedKeys, so a key added there is accepted and named alike.
 */
#include "settingsui/hot_key_edit.h"

#include <QKeyEvent>

#include <string>

namespace {

constexpr WORD kShiftFlag = 1, kCtrlFlag = 2, kAltFlag = 4;

struct NamedKey {
    int qtKey;
    UINT virtualKey;
    const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Space, 0x20, "Space"},   {Qt::Key_PageUp, 0x21, "Page Up"}, {Qt::Key_PageDown, 0x22, "Page Down"},
    {Qt::Key_End, 0x23, "End"},       {Qt::Key_Home, 0x24, "Home"},      {Qt::Key_Left, 0x25, "Left"},
    {Qt::Key_Up, 0x26, "Up"},         {Qt::Key_Right, 0x27, "Right"},    {Qt::Key_Down, 0x28, "Down"},
    {Qt::Key_Insert, 0x2D, "Insert"}, {Qt::Key_Pause, 0x13, "Pause"},    {Qt::Key_Print, 0x2C, "Print"},
};

}  // namespace

UINT VirtualKeyOfQtKey(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<UINT>(key);  // the letters and digits share their codes
    // F1 to F24 are consecutive in both numberings: F5 is 4 past F1 and gives 0x74, which
    // HotKeyText turns back with 0x74 - 0x6F = 5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<UINT>(key - Qt::Key_F1);
    for (const NamedKey& named : kNamedKeys)
        if (named.qtKey == key) return named.virtualKey;
    return 0;
}

std::string HotKeyText(WORD value)
{
    const UINT key = value & 0xFF;
    const WORD flags = static_cast<WORD>(value >> 8);
    if (key == 0) return {};
    std::string text;
    if (flags & kCtrlFlag) text += "Ctrl + ";
    if (flags & kShiftFlag) text += "Shift + ";
    if (flags & kAltFlag) text += "Alt + ";
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        text += static_cast<char>(key);
    else if (key >= 0x70 && key <= 0x87)
        text += "F" + std::to_string(key - 0x6F);
    else {
        // A stored code that no branch knows still shows as "?", so it can be told from an empty
        // hot key.
        const char* name = "?";
        for (const NamedKey& named : kNamedKeys)
            if (named.virtualKey == key) name = named.name;
        text += name;
    }
    return text;
}

CHotKeyEdit::CHotKeyEdit(int id, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QString::number(id));
    setReadOnly(true);
}

void CHotKeyEdit::SetValue(WORD value)
{
    m_value = value;
    setText(QString::fromStdString(HotKeyText(value)));
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Only the bare keys clear. Delete with a modifier falls through, is not in kNamedKeys and is
    // ignored, leaving the value as it was.
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
        SetValue(0);
        return;
    }
    const UINT virtualKey = VirtualKeyOfQtKey(key);
    if (virtualKey == 0) {
        event->ignore();  // Enter, Escape and lone modifier keys are not hot keys
        return;
    }
    WORD flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= kShiftFlag;
    if (modifiers & Qt::ControlModifier) flags |= kCtrlFlag;
    if (modifiers & Qt::AltModifier) flags |= kAltFlag;
    // Ctrl + Alt + X: the flags are 2 | 4 = 6 and X is 0x58, so the value is 0x0658.
    SetValue(static_cast<WORD>((flags << 8) | virtualKey));
}
