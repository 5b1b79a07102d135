#pragma once
// Message boxes: the program's captions, texts (GBK) and buttons. Tests answer them with a script.
#include "platform/win_types.h"

#include <functional>
#include <string>

// Button sets, icons and answers, with the usual numbers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDRETRY = 4;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box owned by owner (may be null) and returns the answer (IDOK, IDYES, ...).
// The box itself is drawn by the presenter that the desktop layer installs; without one (or without a
// screen) the text goes to the error output and the box answers as if closed with Esc.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

// The answer of a box closed with Esc: cancel or no, else OK.
int EscapeAnswer(UINT type);

using MessageBoxPresenter =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

// One shown box, as a script sees it.
struct PromptRecord {
    std::string text;
    std::string caption;
    UINT type = 0;
    std::string* typed = nullptr;  // a question for a password: where the script puts what it types
};

// While a script is installed, boxes are not shown: the script records them and gives the answer.
using PromptScript = std::function<int(const PromptRecord&)>;
void SetPromptScript(PromptScript script);  // an empty function removes the script

// Questions that do not wait: the box is put up and the call returns at once, so that nothing runs a
// nested loop for the user's answer. The answer (as MessageBox gives it; Esc's answer when the box is
// closed otherwise or its owner goes) reaches the handler later, from the event loop of the application's
// thread, exactly once, unless the question is withdrawn first. A script answers a question as it answers
// a box (its answer too arrives from the event loop); without a script or presenter the text goes to the
// error output and the question is answered as if closed with Esc.
using QuestionId = unsigned long long;
using QuestionAnswered = std::function<void(int answer)>;

// Puts the question up; its id is never 0.
QuestionId AskQuestion(HWND owner, const std::string& text, const std::string& caption, UINT type,
                       QuestionAnswered answered);
// A question for a password (typed hidden, at most maxLength characters) with OK and Cancel, which does
// not wait either: the handler gets IDOK with the typed text, or IDCANCEL with nothing.
using PasswordAnswered = std::function<void(int answer, const std::string& typed)>;
QuestionId AskForPassword(HWND owner, const std::string& label, const std::string& caption, int maxLength,
                          PasswordAnswered answered);
// Takes back a question still open: its box goes and its handler is never called. Nothing for an
// answered or unknown id.
void WithdrawQuestion(QuestionId id);

// What draws questions: show and showPassword put up the box and report the user's answer with
// AnswerQuestion; close takes a box away unanswered.
struct QuestionPresenter {
    std::function<void(QuestionId, HWND owner, const std::string& text, const std::string& caption, UINT type)> show;
    std::function<void(QuestionId)> close;
    std::function<void(QuestionId, HWND owner, const std::string& label, const std::string& caption, int maxLength)>
        showPassword;
};
void SetQuestionPresenter(QuestionPresenter presenter);
// The answer to a question (with the text typed into a password question); its handler gets it from the
// event loop. Later answers to it are dropped.
void AnswerQuestion(QuestionId id, int answer, const std::string& typed = {});
