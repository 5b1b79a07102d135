#pragma once
// The small progress window that the custom-face loops show while they add or import one face after
// another on the user-interface thread. While it is there its owner is disabled; every progress report
// and every question whether the user cancelled lets the program's other events run.
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

class CFaceProgressDlg : public QWidget {
public:
    // verb: the word the title and the text show ("增加", "导入").
    explicit CFaceProgressDlg(const char* verb);
    ~CFaceProgressDlg() override;

    // Disables owner's window and shows this one beside it.
    void Create(QWidget* owner);
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    // Whether Cancel was pressed since the last question.
    bool IsCancelled();
    void DestroyWindow();

    QString Text() const;

protected:
    void keyPressEvent(class QKeyEvent* event) override;

private:
    void PumpMessages();

    QString m_verb;
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    QWidget* m_owner = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    bool m_cancelled = false;
    bool m_ownerDisabled = false;
};
