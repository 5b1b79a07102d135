#pragma once
// Answers the next modal dialog of a kind once it shows: the steps run inside its modal loop.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

template <class Dialog>
void WhenDialogShows(std::function<void(Dialog&)> steps)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, steps] {
        auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        poll->stop();
        poll->deleteLater();
        steps(*dialog);
    });
    poll->start();
}
