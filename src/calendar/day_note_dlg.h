#pragma once
// "日程安排与记事": the editor of one day's note. It only edits its members: the caller presets them,
// runs it and stores the result.
#include <QDialog>

#include <string>

class QPlainTextEdit;

class CDayNoteDlg : public QDialog {
public:
    explicit CDayNoteDlg(QWidget* parent = nullptr);
    // IDOK or IDCANCEL; after IDOK m_strNote holds the edited text.
    int DoModal();

    std::string m_strCaption;
    std::string m_strNote;
    QPlainTextEdit* m_noteEdit;
};
