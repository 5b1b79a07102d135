#pragma once
// A static text that behaves as a link: drawn in link colours (hover over visited over plain), with a
// hand cursor and a tooltip; it lights up while the pointer is over it and reports a click. The two
// hyperlink labels differ in their colours, their tooltip and what a click does.
#include "platform/win_types.h"

#include <QLabel>

// Static styles that place the text and the size-to-text rectangle.
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_CENTERIMAGE = 0x200;

class LinkLabel : public QLabel {
public:
    // Attaches the link to the label as its owner set it up: an empty address takes the text and an
    // empty text the address; the font gets the underline flag; sizes to the text when asked to.
    void PreSubclassWindow();
    // Fits the label to its text along the style's anchors, when auto-size is on.
    void PositionWindow();
    // The address; the tooltip follows it.
    void SetURL(const std::string& url);

    BOOL IsHovering() const { return m_bHover; }
    BOOL IsVisited() const { return m_bVisited; }
    const std::string& GetURL() const { return m_strURL; }
    // The colour the text is drawn in now.
    COLORREF TextColor() const;

    DWORD m_dwStyle = 0;

protected:
    LinkLabel(QWidget* parent, COLORREF link, COLORREF visited, COLORREF hover, BOOL underline, BOOL autoSize);

    virtual void OnClicked() = 0;
    // The tooltip for the address.
    virtual std::string TipText() const;
    // Called before each paint.
    virtual void RefreshColors() {}
    void ApplyFont();
    void ShowTip();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    COLORREF m_crLink;
    COLORREF m_crVisited;
    COLORREF m_crHover;
    BOOL m_bHover = FALSE;
    BOOL m_bVisited = FALSE;
    BOOL m_bUnderline;
    BOOL m_bAutoSize;
    std::string m_strURL;  // GBK
    BOOL m_bOpaque = FALSE;

private:
    void SetHover(BOOL hover);
};
