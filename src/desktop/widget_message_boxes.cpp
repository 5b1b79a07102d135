#include "desktop/widget_message_boxes.h"

#include "desktop/widget_windows.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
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

using BoxButtons = std::vector<std::pair<QAbstractButton*, int>>;

// The box with the buttons of the type, each with the answer it gives.
QMessageBox* MakeBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                     BoxButtons* buttons)
{
    auto* box = new QMessageBox(IconOf(type), GbkToQString(caption), GbkToQString(text), QMessageBox::NoButton,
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
    for (const Choice& c : choices)
        buttons->emplace_back(box->addButton(GbkToQString(c.label), c.role), c.answer);
    return box;
}

// The answer of the button that closed the box; a box closed without one answers as with Esc.
int AnswerOf(const QMessageBox& box, const BoxButtons& buttons, UINT type)
{
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) return answer;
    }
    return EscapeAnswer(type);
}

int ShowQtBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    BoxButtons buttons;
    // The owner may go while the box waits, and the box with it.
    const QPointer<QMessageBox> box = MakeBox(owner, text, caption, type, &buttons);
    box->exec();
    if (box == nullptr) return EscapeAnswer(type);
    const int answer = AnswerOf(*box, buttons, type);
    delete box;
    return answer;
}

// The boxes of the questions still open.
std::unordered_map<QuestionId, QPointer<QDialog>>& QuestionBoxes()
{
    static std::unordered_map<QuestionId, QPointer<QDialog>> boxes;
    return boxes;
}

// Shows a question's box that is not modal and goes when closed; answer gives what it answers when
// finished, escape what a box that goes with its owner window answers.
void ShowOpenQuestion(QuestionId id, QDialog* box, std::function<void()> answer, std::function<void()> escape)
{
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(box, &QDialog::finished, [answered, answer = std::move(answer)] {
        *answered = true;
        answer();
    });
    QObject::connect(box, &QObject::destroyed, [id, answered, escape = std::move(escape)] {
        QuestionBoxes().erase(id);
        if (!*answered) escape();
    });
    QuestionBoxes()[id] = box;
    box->show();
}

// A box the user answers while everything else goes on; it goes when closed, and a box that goes with
// its owner window answers as if closed with Esc.
void ShowQuestionBox(QuestionId id, HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    auto buttons = std::make_shared<BoxButtons>();
    QMessageBox* box = MakeBox(owner, text, caption, type, buttons.get());
    ShowOpenQuestion(
        id, box, [id, box, buttons, type] { AnswerQuestion(id, AnswerOf(*box, *buttons, type)); },
        [id, type] { AnswerQuestion(id, EscapeAnswer(type)); });
}

// A label, a hidden edit and OK and Cancel; the typed text goes with OK only.
void ShowPasswordBox(QuestionId id, HWND owner, const std::string& label, const std::string& caption, int maxLength)
{
    auto* box = new QDialog(WidgetOfWindow(owner));
    box->setWindowTitle(GbkToQString(caption));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new QLabel(GbkToQString(label), box));
    auto* edit = new QLineEdit(box);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(maxLength);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(box);
    buttons->addButton(GbkToQString("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(GbkToQString("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, box, &QDialog::reject);
    layout->addWidget(buttons);
    ShowOpenQuestion(
        id, box,
        [id, box, edit] {
            if (box->result() == QDialog::Accepted)
                AnswerQuestion(id, IDOK, QStringToGbk(edit->text()));
            else
                AnswerQuestion(id, IDCANCEL);
        },
        [id] { AnswerQuestion(id, IDCANCEL); });
}

void CloseQuestionBox(QuestionId id)
{
    const auto found = QuestionBoxes().find(id);
    if (found == QuestionBoxes().end()) return;
    const QPointer<QDialog> box = found->second;
    QuestionBoxes().erase(found);
    if (box != nullptr) box->close();
}

}  // namespace

void InstallWidgetMessageBoxes()
{
    SetMessageBoxPresenter(ShowQtBox);
    SetQuestionPresenter({ShowQuestionBox, CloseQuestionBox, ShowPasswordBox});
}
