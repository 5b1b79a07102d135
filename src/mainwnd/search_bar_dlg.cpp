/*
 * The bar above the results: a status button, a search box with its icons, and a result window
 * that opens for the typed text. The constructor builds the child widgets; Create then makes the
 * window handle and the result window and shows the user's picture and status. Changes in the box
 * arrive as window messages, which WindowProc passes to OnEditState and OnEditChanged. Settings,
 * status menu and search all go through m_pPanel, which may be null.
 */
#include "mainwnd/search_bar_dlg.h"

#include "common/settings.h"
#include "controls/app_settings.h"
#include "controls/artwork.h"
#include "controls/color_math.h"
#include "controls/hover_button.h"
#include "mainwnd/buddy_panel_dlg.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/search_edit.h"
#include "mainwnd/search_result_dlg.h"
#include "mainwnd/shell_services.h"
#include "net/message_commands.h"
#include "net/msg_engine.h"
#include "platform/text_encoding.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr UINT IDB_SEARCH_CLEAR = 386;
constexpr UINT IDB_SEARCH_ICON = 387;
// A COLORREF holds blue in its high byte, so this is blue E9 with green and red 94.
constexpr COLORREF kFrameColorWithoutSettings = 0xE99494;
constexpr COLORREF kStatusButtonFace = 0xFFE8E8;
constexpr const char* kEditTip =
    "通过输入用户名、组名、IP等来查找我的好友\r\n对于汉字可输入拼音或汉字的第一个拼音来查找\r\n"
    "如在使用托维克过程有什么疑问，可以点托维克论坛搜索相关问题解答。";

// Null without a panel or while its engine has no settings, so each caller brings its own default.
const CSettings* SettingsOf(const CBuddyPanelDlg* panel)
{
    return panel != nullptr ? panel->Engine().Settings() : nullptr;
}

}  // namespace

CSearchBarDlg::CSearchBarDlg(QWidget* parent)
    : QWidget(parent),
      m_statusButton(new CHoverButton(this)),
      m_edit(new CSearchEdit(*this, this)),
      m_clearIcon(new QLabel(this)),
      m_icon(new QLabel(this))
{
    m_statusButton->setObjectName(QStringLiteral("1237"));
    m_edit->setObjectName(QStringLiteral("1002"));
    m_clearIcon->setObjectName(QStringLiteral("1001"));
    m_icon->setObjectName(QStringLiteral("1000"));
    m_icon->setPixmap(QPixmap::fromImage(LoadBitmapResource(IDB_SEARCH_ICON)));
    m_clearIcon->setPixmap(QPixmap::fromImage(LoadBitmapResource(IDB_SEARCH_CLEAR)));
    m_clearIcon->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release on it.
    m_clearIcon->installEventFilter(this);
    m_clearIcon->hide();
    QObject::connect(m_statusButton, &QPushButton::clicked, this, [this] { OnStatusButton(); });
    QObject::connect(m_edit, &QLineEdit::returnPressed, this, [this] { OnEnter(); });
}

CSearchBarDlg::~CSearchBarDlg()
{
    // In the destructor's body, so the window handle goes while m_pResult and the child widgets
    // still exist.
    DestroyWindow();
}

BOOL CSearchBarDlg::Create(QWidget* parent)
{
    setParent(parent);
    CreateWindowHandle();
    m_pResult = std::make_unique<CSearchResultDlg>(this);
    m_pResult->m_pSearchEdit = m_edit;

    QFont font(GbkToQString("宋体"));
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    m_statusButton->setFont(font);
    m_statusButton->m_bStatusStyle = TRUE;
    for (BYTE face : {0, 2, 4}) m_statusButton->SetColor(face, kStatusButtonFace, FALSE);
    // m_pPanel has to be set before Create for the user's own picture and status to appear;
    // without it the button shows image 1 and the online text.
    const CSettings* settings = SettingsOf(m_pPanel);
    // The head images are used one place further on than FaceImage counts: FaceImage 4 shows image
    // 5.
    SetStatusIcon(settings != nullptr ? settings->FaceImage + 1 : 1);
    const bool invisible = settings != nullptr && (settings->StatusValue & kStatusInvisible) != 0;
    SetStatusText(invisible ? "隐身▼" : "在线▼");
    RefreshEditTip();
    return TRUE;
}

LRESULT CSearchBarDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_SEARCHEDIT_STATE:
            OnEditState(wParam, lParam);
            return 0;
        case WM_SEARCHEDIT_CHANGED:
            OnEditChanged(lParam);
            return 0;
        default:
            return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CSearchBarDlg::SetStatusIcon(int image)
{
    const ImageList* images = AppHeadImages(FALSE);
    if (images == nullptr || images->isEmpty()) return;
    if (image < 0 || image >= images->size() || m_pPanel == nullptr) image = 1;
    // Needed again after the fallback: in a list of a single image, image 1 does not exist either,
    // and the button keeps its icon.
    if (image >= images->size()) return;
    const QPixmap& icon = (*images)[image];
    m_statusButton->SetIcon(icon, icon);
}

void CSearchBarDlg::SetStatusText(const std::string& text)
{
    m_statusButton->setText(GbkToQString(text));
}

void CSearchBarDlg::OnEditState(WPARAM hasText, LPARAM showClear)
{
    m_clearIcon->setVisible(showClear == 1);
    if (hasText == 0) RefreshEditTip();
}

void CSearchBarDlg::RefreshEditTip()
{
    // The box explains itself only while it shows the cue.
    m_edit->setToolTip(m_edit->IsCueState() ? GbkToQString(kEditTip) : QString());
}

void CSearchBarDlg::OnEditChanged(LPARAM byClick)
{
    // A click into the box while the results are open leaves them as they are instead of searching
    // again.
    if (byClick == 1 && m_pResult != nullptr && m_pResult->isVisible()) return;
    const std::string text = m_edit->TypedText();
    // The cue is not a search text, so it closes the results just as an empty box does.
    if (text.empty() || m_edit->IsCueState()) {
        if (m_pResult != nullptr) m_pResult->hide();
        return;
    }
    // Covers a change that comes before Create has made the result window.
    if (m_pResult == nullptr) {
        m_pResult = std::make_unique<CSearchResultDlg>(this);
        m_pResult->m_pSearchEdit = m_edit;
    }
    // Handed over before each search, since the panel may have been set after the result window
    // was made.
    m_pResult->m_pPanel = m_pPanel;
    const CSettings* settings = SettingsOf(m_pPanel);
    m_pResult->m_bShowWebBar = settings != nullptr ? settings->ShowSearchWebBar : 1;
    // The result window gets the bar's rectangle in screen coordinates.
    m_pResult->Search(text, QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void CSearchBarDlg::OnEnter()
{
    const std::string text = m_edit->TypedText();
    if (text.empty() || m_edit->IsCueState() || m_pResult == nullptr) return;
    // Enter opens a chat only when the last search left exactly one result; with none or several
    // it does nothing, as the choice would be open.
    if (m_pResult->m_results.size() == 1) m_pResult->OpenChat(m_pResult->m_results.front());
}

void CSearchBarDlg::OnClearClicked()
{
    m_edit->ResetToCue();
}

void CSearchBarDlg::OnStatusButton()
{
    CMainDlg* main = m_pPanel != nullptr ? m_pPanel->Shell().MainWindow() : nullptr;
    if (main == nullptr) return;
    // The button's lower left corner on the screen, so the menu is placed from just below it.
    const QPoint at = m_statusButton->mapToGlobal(QPoint(0, m_statusButton->height()));
    main->ShowStatusMenu(at.x(), at.y());
}

bool CSearchBarDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_clearIcon && event->type() == QEvent::MouseButtonRelease) {
        OnClearClicked();
        // The release is used up here and does not reach the label; which mouse button it was
        // makes no difference.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CSearchBarDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int cx = width();
    m_statusButton->setGeometry(2, 2, 60, 18);
    m_icon->setGeometry(63, 3, 16, 16);
    m_clearIcon->setGeometry(cx - 19, 3, 16, 16);
    // The box ends where the clear icon begins: at a width of 200 it runs from 80 for 101 pixels,
    // up to the icon at 181. A change to one of these numbers needs the other.
    m_edit->setGeometry(80, 5, cx - 99, 14);
    // The open results were placed for the old rectangle; the next search places them anew.
    if (m_pResult != nullptr) m_pResult->hide();
    RefreshEditTip();
}

void CSearchBarDlg::paintEvent(QPaintEvent*)
{
    const CSettings* settings = SettingsOf(m_pPanel);
    QPainter dc(this);
    dc.fillRect(rect(), Qt::white);
    dc.setPen(ToQColor(settings != nullptr ? settings->MainBarFrameColor : kFrameColorWithoutSettings));
    // A one-pixel pen covers one pixel more than the rectangle's width, hence -2: at a width of
    // 100 the frame runs from pixel 1 to 98.
    dc.drawRect(rect().adjusted(1, 1, -2, -2));  // one pixel inside the edge
}
