#pragma once
// The flat owner-drawn push button of the tool rows and the search bar: it lights up under the mouse,
// shows an image pair beside its caption in the skin colours, and can act as a check box, open a
// popup menu or open an address when clicked.
#include "platform/win_types.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include <optional>

class QMenu;

class CHoverButton : public QPushButton {
public:
    explicit CHoverButton(QWidget* parent = nullptr);
    ~CHoverButton() override;

    // Attaches the button to a template button of that window style: a type with bit 1 set makes a
    // check box, the default push button type makes the default button.
    void PreSubclassWindow(DWORD templateStyle);
    // A new button type: the default push button (1) or a plain one (0).
    void SetButtonStyle(UINT type);

    // Image entry 0 shows while hovered or pressed, entry 1 while idle; a missing second entry shows
    // the first in every state. 1 when the first image is missing (the button then has none).
    int SetIcon(const QPixmap& iconIn, const QPixmap& iconOut = QPixmap());
    // Bitmaps whose pixels of the transparent colour show the face. 1 when the first bitmap is missing,
    // 2 when a mask cannot be made (the button then has no images).
    int SetBitmaps(const QImage& bitmapIn, COLORREF transparentIn, const QImage& bitmapOut = QImage(),
                   COLORREF transparentOut = 0);
    // The same from bitmap resources; idOut 0 means none.
    int SetBitmapsFromResource(UINT idIn, COLORREF transparentIn, UINT idOut = 0,
                               COLORREF transparentOut = 0);
    // Colour indices: 0/1 face/caption hovered or pressed, 2/3 idle, 4/5 focused. 3 for an index of 6 or
    // more. The skin colours replace them at every paint once the settings exist.
    int SetColor(BYTE index, COLORREF color, BOOL repaint = TRUE);
    void SetDefaultColors(BOOL repaint = TRUE);
    // The address a click opens; at most 259 bytes are kept, null clears it.
    void SetURL(const char* url);

    BOOL m_bStatusStyle = FALSE;  // 2 px caption indent, pure blue caption while hovered or pressed
    BOOL m_bFlat = TRUE;
    BOOL m_bTransparent = FALSE;  // no face: the parent shows through
    BOOL m_bDrawBorder = TRUE;
    BOOL m_bAlwaysTrack = TRUE;   // hover also while the application has no active window
    BYTE m_nAlign = 0;            // image left of (0), above (1) or right of (2) the caption
    QMenu* m_hMenu = nullptr;     // owned; a click shows its first submenu
    HWND m_hMenuOwner = nullptr;  // receives the menu's commands as WM_COMMAND
    std::optional<QCursor> m_hCursor;
    int m_nCheck = 0;

    BOOL IsCheckBox() const { return m_bCheckBox; }
    BOOL IsDefault() const { return m_bDefault; }
    BOOL IsMouseOver() const { return m_bMouseOver; }
    int TypeStyle() const { return m_nTypeStyle; }
    const char* GetURL() const { return m_szURL; }

protected:
    virtual void DrawBackground(QPainter& dc, const QRect& rect);
    virtual void DrawBorder(QPainter& dc, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct ButtonImage {
        QImage image;  // bitmaps carry their transparency in the alpha channel
        BOOL isIcon = FALSE;
    };

    void OnClicked();
    void CancelHover();
    void FreeImages();
    // The entry to show: 0 when pressed, or hovered and not a check box; else 1 when there is one.
    const ButtonImage* ChooseImage(BOOL pressed) const;
    void DrawImage(QPainter& dc, const ButtonImage& image, BOOL pressed, QRect& caption);
    void DrawCaption(QPainter& dc, QRect caption, BOOL pressed);

    BOOL m_bMouseOver = FALSE;
    BOOL m_bPressed = FALSE;
    BOOL m_bFocused = FALSE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bDefault = FALSE;
    BOOL m_bCheckBox = FALSE;
    BOOL m_bMenuShown = FALSE;
    int m_nTypeStyle = 31;
    COLORREF m_colors[6] = {};
    char m_szURL[260] = {};
    ButtonImage m_images[2];
    int m_imageCount = 0;
};
