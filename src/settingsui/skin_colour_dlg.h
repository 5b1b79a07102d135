#pragma once
// The dialog "设置皮肤颜色": the caption frame, the two fill colours and the chat text colour, each on
// a colour button, and the weekly change of the skin. "应用" and "还原为默认值" write the colours and
// show them at once through the apply link; its opener decides what stays after OK or Cancel.
#include "platform/message_window.h"
#include "platform/win_types.h"
#include "settingsui/skin_colour_choice.h"

#include <QDialog>

#include <functional>

class CFODropColorButton;
class CSettings;
class QCheckBox;

class CSkinColorDlg : public QDialog, public MessageWindow {
public:
    explicit CSkinColorDlg(QWidget* parent = nullptr);
    ~CSkinColorDlg() override;

    int DoModal();
    void OnApply();
    void OnDefaults();

    CSettings* m_pSettings = nullptr;
    std::function<void()> m_applyColours;  // shows the settings' colours in every window
    SkinDialogColours m_colours = DefaultSkinDialogColours();
    BOOL m_bWeekChange = FALSE;
    BOOL m_bApplied = FALSE;

private:
    void ShowValues();
    void TakeValues();
    void WriteAndApply();

    CFODropColorButton* m_frame;
    CFODropColorButton* m_topLeft;
    CFODropColorButton* m_bottomRight;
    CFODropColorButton* m_font;
    QCheckBox* m_weekChange;
};
