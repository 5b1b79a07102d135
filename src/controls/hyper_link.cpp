/*
 * Opens a web address for a clickable label and turns a failed open into readable text. A click
 * reaches OnClicked, which passes the stored address to OpenLinkOrExplain; a result above 32
 * counts as started and marks the link visited, while a lower one ends in a beep and a message box
 * worded by HyperLinkErrorText. A failure that only shows up later arrives through a callback,
 * separately from the returned result.
 */
#include "controls/hyper_link.h"
#include "desktop/widget_windows.h"

#include "common/program_launch.h"
#include "platform/message_box.h"
#include "platform/message_window.h"

#include <QApplication>

#include <cstdio>

namespace {

constexpr COLORREF kLinkColor = 0xEE0000;
constexpr COLORREF kVisitedColor = 0xFF0000;
constexpr COLORREF kHoverColor = 0x7A0000;

}  // namespace

// The value 32 still has an error text because the caller treats only results above 32 as success.
// A code outside the list, such as 1, gives "Unknown Error (1) occurred."
std::string HyperLinkErrorText(int result)
{
    switch (result) {
        case 0:
            return "The operating system is out\nof memory or resources.";
        case 2:
            return "The specified file was not found.";
        case 3:
            return "The specified path was not found.";
        case 5:
            return "The operating system denied\naccess to the specified file.";
        case 8:
            return "There was not enough memory to complete the operation.";
        case 11:
            return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case 26:
            return "A sharing violation occurred. ";
        case 27:
            return "The filename association is\nincomplete or invalid.";
        case 28:
            return "The DDE transaction could not\nbe completed because the request timed out.";
        case 29:
            return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being "
                   "processed.";
        case 31:
            return "There is no application associated\nwith the given filename extension.";
        case 32:
            return "The specified dynamic-link library was not found.";
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Unknown Error (%d) occurred.", result);
            return text;
        }
    }
}

CHyperLink::CHyperLink(QWidget* parent)
    : LinkLabel(parent, kLinkColor, kVisitedColor, kHoverColor, TRUE, TRUE)
{
}

void CHyperLink::SetVisited(BOOL visited)
{
    m_bVisited = visited;
    update();
}

void CHyperLink::SetAutoSize(BOOL autoSize)
{
    // Switching auto-size off keeps the current geometry, since PositionWindow then returns at
    // once.
    m_bAutoSize = autoSize;
    PositionWindow();
}

bool OpenLinkOrExplain(QWidget* owner, const std::string& address)
{
    // The callback holds copies of the window handle and the address, not the widget, because it
    // may run after this function has returned.
    const HWND window = WindowOfWidget(owner->window());
    // The desktop's handler may start and only then find nothing to open the address with.
    const int result = OpenUrlInBrowser(
        address, [window, address](const std::string& reason) { SayUrlNotOpened(window, address, reason); });
    if (result > 32) return true;
    QApplication::beep();
    MessageBox(window, "Unable to open hyperlink:\n\n" + HyperLinkErrorText(result), "",
               MB_OK | MB_ICONWARNING);
    return false;
}

void CHyperLink::OnClicked()
{
    // The base class clears the hover flag without repainting, so this drops the hover colour even
    // when the open fails.
    update();
    if (OpenLinkOrExplain(this, m_strURL)) SetVisited(TRUE);
}
