/*
 * Puts up boxes and questions through installed presenters, or lets an installed script answer
 * them. MessageBox returns its answer directly, while a question is entered in a table with its
 * handler and AnswerQuestion later runs that handler from the application's event loop. Whoever
 * takes the entry out settles the question, so a later answer or withdrawal does nothing. One
 * mutex guards this state and is released before a script, presenter or handler runs, since these
 * may call back into the functions here.
 */
#include "platform/message_box.h"

#include "platform/text_encoding.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_scriptMutex;  // guards the script, the presenters and the open questions
PromptScript g_script;
MessageBoxPresenter g_presenter;
QuestionPresenter g_questionPresenter;
// The questions waiting for their answer, with their handlers.
std::unordered_map<QuestionId, PasswordAnswered> g_openQuestions;
QuestionId g_lastQuestion = 0;

// Qt's offscreen platform accepts windows but shows them to nobody.
bool Offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Without a screen or a presenter nobody could answer: the text goes to the error output.
void ReportUnshown(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", GbkToUtf8(caption).c_str(), GbkToUtf8(text).c_str());
}

}  // namespace

// Icon bits are masked off first: MB_YESNO with MB_ICONQUESTION is 0x24, which leaves 0x4 and
// gives IDNO. Sets that hold a Cancel button, such as MB_YESNOCANCEL, fall through to IDCANCEL.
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
    // The script comes before the screen check, so it also answers when running offscreen.
    if (script) return script(PromptRecord{text, caption, type});
    if (!presenter || Offscreen()) {
        ReportUnshown(text, caption);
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

namespace {

// The id of a new open question with its handler, and the script and presenter of the moment.
QuestionId OpenQuestion(PasswordAnswered answered, PromptScript* script, QuestionPresenter* presenter)
{
    std::lock_guard lock(g_scriptMutex);
    *script = g_script;
    *presenter = g_questionPresenter;
    // Counted up before use, so the first question gets 1.
    const QuestionId id = ++g_lastQuestion;
    g_openQuestions.emplace(id, std::move(answered));
    return id;
}

}  // namespace

QuestionId AskQuestion(HWND owner, const std::string& text, const std::string& caption, UINT type,
                       QuestionAnswered answered)
{
    PromptScript script;
    QuestionPresenter presenter;
    // The question is entered before the script or presenter sees its id, so an answer finds its
    // handler however soon it comes. The wrapper drops the typed text, which lets both kinds of
    // question share one table.
    const QuestionId id = OpenQuestion(
        [answered = std::move(answered)](int answer, const std::string&) { answered(answer); }, &script, &presenter);
    if (script) {
        AnswerQuestion(id, script(PromptRecord{text, caption, type}));
    } else if (!presenter.show || Offscreen()) {
        ReportUnshown(text, caption);
        AnswerQuestion(id, EscapeAnswer(type));
    } else {
        presenter.show(id, owner, text, caption, type);
    }
    return id;
}

QuestionId AskForPassword(HWND owner, const std::string& label, const std::string& caption, int maxLength,
                          PasswordAnswered answered)
{
    PromptScript script;
    QuestionPresenter presenter;
    const QuestionId id = OpenQuestion(std::move(answered), &script, &presenter);
    if (script) {
        std::string typed;
        const int answer = script(PromptRecord{label, caption, MB_OKCANCEL, &typed});
        // Typed text is cut to the limit, so with maxLength 4 "secret" arrives as "secr"; after an
        // answer other than IDOK it is not passed on.
        AnswerQuestion(id, answer, answer == IDOK ? typed.substr(0, static_cast<std::size_t>(maxLength)) : "");
    } else if (!presenter.showPassword || Offscreen()) {
        ReportUnshown(label, caption);
        AnswerQuestion(id, IDCANCEL);
    } else {
        presenter.showPassword(id, owner, label, caption, maxLength);
    }
    return id;
}

void WithdrawQuestion(QuestionId id)
{
    QuestionPresenter presenter;
    {
        std::lock_guard lock(g_scriptMutex);
        // Erasing the entry also disarms an answer that is already queued for this id. If there
        // was no entry, no box is closed.
        if (g_openQuestions.erase(id) == 0) return;
        presenter = g_questionPresenter;
    }
    if (presenter.close) presenter.close(id);
}

void SetQuestionPresenter(QuestionPresenter presenter)
{
    std::lock_guard lock(g_scriptMutex);
    g_questionPresenter = std::move(presenter);
}

void AnswerQuestion(QuestionId id, int answer, const std::string& typed)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    // Handed over from the event loop, so that whoever asked has finished its own step first.
    QMetaObject::invokeMethod(
        application,
        [id, answer, typed] {
            PasswordAnswered answered;
            {
                std::lock_guard lock(g_scriptMutex);
                // Looked up on arrival, because the question may have been withdrawn or answered
                // while this call was queued.
                const auto open = g_openQuestions.find(id);
                if (open == g_openQuestions.end()) return;
                answered = std::move(open->second);
                g_openQuestions.erase(open);
            }
            // Called from the moved copy with the lock released, so the handler may itself ask or
            // withdraw questions.
            answered(answer, typed);
        },
        Qt::QueuedConnection);
}
