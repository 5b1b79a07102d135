#pragma once
// The modal dialog "更多颜色": the honeycomb palette, the standard colour dialog for a free choice, and
// a picker that reads the colour of any screen pixel while the user drags from the picker button. It
// shows the colour as decimal RGB, as hexadecimal text and as a swatch of the new colour above the
// starting one. On screens of fewer than 8 bits per pixel the standard colour dialog stands in for it.
#include "controls/fo_color_button.h"
#include "controls/fo_custom_static.h"
#include "controls/fo_palette_wnd.h"
#include "platform/message_box.h"
#include "platform/message_window.h"
#include "platform/win_types.h"

#include <QCursor>
#include <QDialog>

class QLineEdit;
class QPushButton;

// Runs the standard colour dialog from colour; TRUE and the choice in colour on OK.
BOOL RunStandardColorDialog(QWidget* parent, COLORREF& colour);

class CMoreColorsDlg : public QDialog, public MessageWindow {
public:
    explicit CMoreColorsDlg(QWidget* parent = nullptr);
    ~CMoreColorsDlg() override;

    // Shows the dialog from m_crColor; IDOK or IDCANCEL. m_crColor holds the colour afterwards.
    int DoModal();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The colour the pointer shows while picking lies at this screen point.
    void PickAt(QPoint screenPoint);
    BOOL IsPicking() const { return m_bPicking; }

    COLORREF m_crColor = 0xFFFFFF;

    CFODropPaletteWnd m_honeycomb;
    CFOColorButton* m_swatch = nullptr;
    CFOImageStatic* m_picker = nullptr;
    QLineEdit* m_rgbText = nullptr;
    QLineEdit* m_hexText = nullptr;
    QPushButton* m_customButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnInitDialog();
    // The dialog's colour shown everywhere; the honeycomb highlights it unless it reported it itself.
    void TakeColor(COLORREF color, BOOL updateHoneycomb);
    void OnCustomColor();
    void StartPicking();
    void EndPicking();
    // The standard colour dialog decides in place of this one.
    int RunStandardInstead();

    BOOL m_bPicking = FALSE;
    QCursor m_pickerCursor;
};
