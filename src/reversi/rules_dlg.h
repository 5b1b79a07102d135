#pragma once
// The rules of the game, in a small modal box.
#include <QDialog>

class CRulesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CRulesDlg(QWidget* parent = nullptr);
};
