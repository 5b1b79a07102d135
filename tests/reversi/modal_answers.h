#pragma once
// Answers the message boxes and modal dialogs of the game while a test plays it: each box's text is
// recorded and answered Yes (or as the test's rule says), any other modal dialog is accepted.
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

class ModalAnswers {
public:
    ModalAnswers()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    // Whether to answer a box with this text Yes (default: always).
    std::function<bool(const QString&)> sayYes = [](const QString&) { return true; };
    QStringList texts;

    bool Saw(const QString& part) const
    {
        for (const QString& text : texts)
            if (text.contains(part)) return true;
        return false;
    }

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts.append(box->text());
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QAbstractButton* no = box->button(QMessageBox::No);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            if (yes != nullptr && no != nullptr) {
                (sayYes(box->text()) ? yes : no)->click();
            } else if (ok != nullptr) {
                ok->click();
            } else {
                box->close();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            texts.append(dialog->windowTitle());
            dialog->accept();
        }
    }

    QTimer m_timer;
};
