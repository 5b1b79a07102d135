#pragma once
// The small dialog that names one custom face: its picture shown at the left, the picture's path read
// only and the name (at most 63 bytes) to edit.
#include <QDialog>

#include <string>

class CGifPictureCtrl;
class QLineEdit;

class CEditFaceDlg : public QDialog {
public:
    explicit CEditFaceDlg(QWidget* parent = nullptr);

    std::string m_caption = "修改自定义表情";
    std::string m_picturePath;
    std::string m_name;

    // IDOK or IDCANCEL; after IDOK m_name holds the typed name.
    int DoModal();

    QLineEdit* m_nameEdit = nullptr;

private:
    CGifPictureCtrl* m_preview = nullptr;
    QLineEdit* m_pathEdit = nullptr;
};
