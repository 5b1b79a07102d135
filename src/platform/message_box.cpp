#include "platform/message_box.h"

#include "platform/text_encoding.h"

#include <QGuiApplication>

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_scriptMutex;  // guards the script and the presenter
PromptScript g_script;
MessageBoxPresenter g_presenter;

}  // namespace

int EscapeAnswer(UINT type)
{
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : ((type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL);
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    PromptScript script;
    MessageBoxPresenter presenter;
    {
        std::lock_guard lock(g_scriptMutex);
        script = g_script;
        presenter = g_presenter;
    }
    if (script) return script(PromptRecord{text, caption, type});
    // Without a screen or a presenter nobody could answer: the text goes to the error output and Esc's
    // answer back.
    if (!presenter || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "%s: %s\n", GbkToUtf8(caption).c_str(), GbkToUtf8(text).c_str());
        return EscapeAnswer(type);
    }
    return presenter(owner, text, caption, type);
}

void SetPromptScript(PromptScript script)
{
    std::lock_guard lock(g_scriptMutex);
    g_script = std::move(script);
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    std::lock_guard lock(g_scriptMutex);
    g_presenter = std::move(presenter);
}
