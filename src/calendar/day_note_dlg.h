#pragma once
// "日程安排与记事": the editor of one day's note. It only edits its members: the caller presets them,
// runs it and stores the result.
#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;

// The face of the note editors: the caption "日程安排与记事", the note's edit (1104, at most 5000
// bytes) in the group "安排与记事内容", and "确定", which runs onOk, with "取消". The edit is returned.
QPlainTextEdit* BuildNoteEditor(QDialog* dialog, const std::function<void()>& onOk);

class CDayNoteDlg : public QDialog {
public:
    explicit CDayNoteDlg(QWidget* parent = nullptr);
    // IDOK or IDCANCEL; after IDOK m_strNote holds the edited text.
    int DoModal();

    std::string m_strCaption;
    std::string m_strNote;
    QPlainTextEdit* m_noteEdit;
};
