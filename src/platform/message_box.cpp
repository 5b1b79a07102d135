#include "platform/message_box.h"

#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex g_scriptMutex;
PromptScript g_script;

// The answer of a box closed with Esc: cancel or no, else OK.
int EscapeAnswer(UINT type)
{
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : ((type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL);
}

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

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    PromptScript script;
    {
        std::lock_guard lock(g_scriptMutex);
        script = g_script;
    }
    if (script) return script(PromptRecord{text, caption, type});
    // Without a screen nobody could answer: the text goes to the error output and Esc's answer back.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s: %s\n", GbkToUtf8(caption).c_str(), GbkToUtf8(text).c_str());
        return EscapeAnswer(type);
    }
    return ShowQtBox(owner, text, caption, type);
}

void SetPromptScript(PromptScript script)
{
    std::lock_guard lock(g_scriptMutex);
    g_script = std::move(script);
}
