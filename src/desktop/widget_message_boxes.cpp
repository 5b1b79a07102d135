#include "desktop/widget_message_boxes.h"

#include "desktop/widget_windows.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

int ShowQtBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    QMessageBox box(IconOf(type), GbkToQString(caption), GbkToQString(text), QMessageBox::NoButton,
                    WidgetOfWindow(owner));
    struct Choice {
        const char* label;
        int answer;
        QMessageBox::ButtonRole role;
    };
    std::vector<Choice> choices;
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            choices = {{"确定", IDOK, QMessageBox::AcceptRole}, {"取消", IDCANCEL, QMessageBox::RejectRole}};
            break;
        case MB_YESNOCANCEL:
            choices = {{"是(&Y)", IDYES, QMessageBox::YesRole},
                       {"否(&N)", IDNO, QMessageBox::NoRole},
                       {"取消", IDCANCEL, QMessageBox::RejectRole}};
            break;
        case MB_YESNO:
            choices = {{"是(&Y)", IDYES, QMessageBox::YesRole}, {"否(&N)", IDNO, QMessageBox::NoRole}};
            break;
        case MB_RETRYCANCEL:
            choices = {{"重试(&R)", IDRETRY, QMessageBox::AcceptRole},
                       {"取消", IDCANCEL, QMessageBox::RejectRole}};
            break;
        default:
            choices = {{"确定", IDOK, QMessageBox::AcceptRole}};
            break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const Choice& c : choices)
        buttons.emplace_back(box.addButton(GbkToQString(c.label), c.role), c.answer);
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) return answer;
    }
    // Closed without a button.
    return EscapeAnswer(type);
}

}  // namespace

void InstallWidgetMessageBoxes()
{
    SetMessageBoxPresenter(ShowQtBox);
}
