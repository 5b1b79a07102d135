#pragma once
// Answers the next modal dialog that opens: once a modal widget of the type shows (other than the one
// already running), the answer runs on it from the event loop.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename Dialog>
void AnswerNextModal(std::function<void(Dialog*)> answer, QWidget* running = nullptr)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer, running] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == running || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        answer(dialog);
    });
    poll->start(5);
}
