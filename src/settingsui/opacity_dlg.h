#pragma once
// The dialog "设置窗体透明度": one slider and one edit per kind of window. Moving a slider shows its
// percentage and makes that kind of window translucent at once through the apply link; its opener
// decides what stays after OK or Cancel.
#include "platform/message_window.h"
#include "platform/win_types.h"
#include "settingsui/opacity_choice.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QSlider;

class COpacityDlg : public QDialog, public MessageWindow {
public:
    explicit COpacityDlg(QWidget* parent = nullptr);
    ~COpacityDlg() override;

    int DoModal();
    void OnHScroll(OpacityKind kind, int position);
    void OnOK();

    std::function<void(OpacityKind kind, int alpha)> m_applyOpacity;
    OpacityPercents m_percents{};
    OpacityMoved m_moved{};

private:
    ByOpacityKind<QSlider*> m_sliders{};
    ByOpacityKind<QLineEdit*> m_edits{};
};
