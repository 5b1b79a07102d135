/*
 * Connects a drawing canvas to a widget: the board turns mouse, keyboard and window messages into
 * canvas calls, paints the canvas's image and carries out what the canvas needs from outside, such
 * as the clipboard, the save dialog and the text editor. CreateCanvas must run first; until then
 * painting gives plain white and input is ignored. Changes go out as messages to the tool strip,
 * the owner and the colour bar. Text is typed into a child editor laid over the board, whose size
 * the canvas adjusts as the text grows.
 */
#include "media/doodle_board.h"

#include "common/packed_dib.h"
#include "controls/color_math.h"
#include "controls/menu_table.h"
#include "desktop/file_dialog.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>

namespace {

enum TextEditCommand : UINT {
    kTextUndo = 32896,
    kTextCut = 32897,
    kTextCopy = 32898,
    kTextPaste = 32899,
    kTextClear = 32900,
    kTextDeleteAll = 32901,
    kTextFont = 32902,
};

// The layers are as large as the whole desktop, so that the board can grow with its window.
QSize DesktopSize()
{
    QRect desktop;
    // Uniting the screens covers gaps and offsets too: two of 1920x1080 side by side give
    // 3840x1080. With no screen the rectangle stays empty and the fixed size below is used.
    for (const QScreen* screen : QGuiApplication::screens()) desktop = desktop.united(screen->geometry());
    return desktop.isEmpty() ? QSize(1024, 768) : desktop.size();
}

}  // namespace

CDoodleTextEdit::CDoodleTextEdit(QWidget* parent) : QTextEdit(parent)
{
    // Plain text keeps the whole editor in one font, which the line and width measurements in
    // OnEditorTextChanged rely on.
    setAcceptRichText(false);
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without the margin the text starts exactly at the corner of the box the canvas asked for.
    document()->setDocumentMargin(0);
    ApplyColors();
}

void CDoodleTextEdit::SetTextColor(COLORREF color)
{
    m_text = color;
    ApplyColors();
}

void CDoodleTextEdit::SetBackColor(COLORREF color)
{
    m_back = color;
    ApplyColors();
}

void CDoodleTextEdit::ApplyColors()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ToQColor(m_text));
    colours.setColor(QPalette::Base, ToQColor(m_back));
    setPalette(colours);
}

void CDoodleTextEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = BuildMenu({MenuCommand(kTextUndo, "撤消"), MenuCommand(kTextCut, "剪切"),
                                                   MenuCommand(kTextCopy, "复制"), MenuCommand(kTextPaste, "粘贴"),
                                                   MenuCommand(kTextClear, "清除选定内容"),
                                                   MenuCommand(kTextDeleteAll, "全选"), MenuCommand(kTextFont, "字体")});
    const QAction* chosen = menu->exec(event->globalPos());
    // A menu closed without a choice gives a null action, which becomes 0 and matches no command.
    switch (chosen ? chosen->data().toUInt() : 0) {
        case kTextUndo: undo(); break;
        case kTextCut: cut(); break;
        case kTextCopy: copy(); break;
        case kTextPaste: paste(); break;
        case kTextClear: textCursor().removeSelectedText(); break;
        case kTextDeleteAll: clear(); break;
        case kTextFont:
            // The font belongs to the canvas, so the board has to choose it; under another kind of
            // parent the command does nothing.
            if (auto* board = dynamic_cast<CDoodleBoard*>(parentWidget())) board->ChooseTextFont();
            break;
        default: break;
    }
}

CDoodleBoard::CDoodleBoard(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held too, since UpdateCursor follows the hovering mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

CDoodleBoard::~CDoodleBoard()
{
    // This runs before the members are destroyed, so the window handle is gone while m_canvas
    // still exists.
    DestroyWindow();
}

void CDoodleBoard::CreateCanvas()
{
    // A second call changes nothing, so the picture and the editor survive it.
    if (m_canvas) return;
    const QSize desktop = DesktopSize();
    m_canvas = std::make_unique<DoodleCanvas>(desktop.width(), desktop.height(), this);
    // The layers have the desktop's size, while the client size is the visible part and follows
    // the widget in resizeEvent.
    m_canvas->SetClientSize(width(), height());
    m_textEdit = new CDoodleTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("32768"));
    m_textEdit->setFont(m_canvas->TextFont());
    m_textEdit->hide();
    // The filter sees the editor's keys before the editor does, which lets the board take over the
    // Ctrl shortcuts.
    m_textEdit->installEventFilter(this);
    QObject::connect(m_textEdit, &QTextEdit::textChanged, this, [this] { OnEditorTextChanged(); });
    if (GetSafeHwnd() == nullptr) CreateWindowHandle();
}

void CDoodleBoard::SetNotifyWindows(HWND toolStrip, HWND owner)
{
    m_hToolStrip = toolStrip;
    m_hOwner = owner;
}

void CDoodleBoard::SetPeerWindow(HWND colourBar)
{
    m_hColourBar = colourBar;
}

void CDoodleBoard::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const
{
    // Partners are optional: a message for a null handle is dropped.
    if (window != nullptr) ::SendMessage(window, message, wParam, lParam);
}

LRESULT CDoodleBoard::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every case below uses the canvas, so before CreateCanvas all messages go to the base class.
    if (!m_canvas) return MessageWindow::WindowProc(message, wParam, lParam);
    switch (message) {
        case WM_DOODLE_COMMAND:
            m_canvas->Command(static_cast<int>(wParam), static_cast<int>(lParam));
            update();
            return 0;
        case WM_DOODLE_FORECOLOR:
        case WM_DOODLE_BACKCOLOR:
            if (wParam != 0) {
                // wParam holds the address of the colour, not the colour itself. The sender must
                // keep the value alive until the message is handled, so it has to be sent and not
                // posted.
                const COLORREF color = *reinterpret_cast<const COLORREF*>(wParam);
                if (message == WM_DOODLE_FORECOLOR)
                    m_canvas->SetForeColor(color);
                else
                    m_canvas->SetBackColor(color);
            }
            return 0;
        case WM_DOODLE_GROWTEXT:
            m_canvas->OnGrowTextBox(static_cast<int>(wParam), static_cast<int>(lParam));
            update();
            return 0;
        case WM_DOODLE_TEXTFONT:
            if (wParam != 0 && lParam != 0)
                m_canvas->OnTextFont(*reinterpret_cast<const QFont*>(wParam), *reinterpret_cast<const COLORREF*>(lParam));
            return 0;
        default: return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

void CDoodleBoard::SaveUndoSnapshot()
{
    if (m_canvas) m_canvas->SaveUndoSnapshot();
}

BOOL CDoodleBoard::PasteBitmap(const QImage& picture, BOOL rememberTool)
{
    if (!m_canvas) return FALSE;
    const BOOL pasted = m_canvas->PasteBitmap(picture, rememberTool);
    update();
    return pasted;
}

BOOL CDoodleBoard::InsertPictureFile(const std::string& path)
{
    const QImage picture = LoadStillPictureFile(path);
    if (picture.isNull()) return FALSE;
    return PasteBitmap(picture, TRUE);
}

void CDoodleBoard::CommitPending()
{
    if (!m_canvas) return;
    m_canvas->CommitPending();
    update();
}

QImage CDoodleBoard::GetPictureBitmap(BOOL wholeBoard) const
{
    return m_canvas ? m_canvas->GetPictureBitmap(wholeBoard) : QImage();
}

void CDoodleBoard::ChooseTextFont()
{
    if (!m_canvas) return;
    std::optional<std::pair<QFont, COLORREF>> chosen;
    // A chooser that was set replaces Qt's font dialog and may return a colour as well; Qt's
    // dialog has none to offer, so the present foreground colour is kept.
    if (m_chooseFont) {
        chosen = m_chooseFont(this, m_canvas->TextFont(), m_canvas->ForeColor());
    } else {
        bool accepted = false;
        const QFont font = QFontDialog::getFont(&accepted, m_canvas->TextFont(), this);
        if (accepted) chosen.emplace(font, m_canvas->ForeColor());
    }
    if (!chosen) return;
    // The addresses point into the local variable, which is sound because SendMessage returns only
    // after WindowProc has handled the message.
    SendMessage(WM_DOODLE_TEXTFONT, reinterpret_cast<WPARAM>(&chosen->first),
                reinterpret_cast<LPARAM>(&chosen->second));
}

void CDoodleBoard::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    dc.fillRect(rect(), Qt::white);
    if (!m_canvas) return;
    // Only the part of the desktop-sized image under the widget is copied. The overlays follow, so
    // that they lie above the picture without becoming part of it.
    dc.drawImage(QPoint(0, 0), m_canvas->Screen(), rect());
    m_canvas->PaintOverlays(dc);
}

void CDoodleBoard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_canvas) m_canvas->SetClientSize(width(), height());
}

DoodleMouse CDoodleBoard::MouseOf(const QMouseEvent& event) const
{
    DoodleMouse mouse;
    mouse.point = event.position().toPoint();
    // buttons() tells what is still held, and on a release Qt leaves out the released button:
    // letting go of the left one alone gives left and right both false in OnMouseUp.
    mouse.left = (event.buttons() & Qt::LeftButton) != 0;
    mouse.right = (event.buttons() & Qt::RightButton) != 0;
    mouse.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    return mouse;
}

void CDoodleBoard::mousePressEvent(QMouseEvent* event)
{
    if (!m_canvas) return;
    setFocus();
    m_canvas->OnMouseDown(MouseOf(*event));
    update();
}

void CDoodleBoard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_canvas) return;
    // The cursor is updated before the button test, so hovering changes its shape although the
    // canvas hears only of drags.
    UpdateCursor(event->position().toPoint());
    const DoodleMouse mouse = MouseOf(*event);
    if (!mouse.left && !mouse.right) return;
    m_canvas->OnMouseMove(mouse);
    update();
}

void CDoodleBoard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_canvas) return;
    m_canvas->OnMouseUp(MouseOf(*event));
    update();
}

void CDoodleBoard::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!m_canvas) return;
    // Qt sends a double click in place of the second press, so for other buttons it is passed on
    // as a press; otherwise the second of two quick right clicks would be lost.
    if (event->button() == Qt::LeftButton)
        m_canvas->OnLButtonDblClk(MouseOf(*event));
    else
        m_canvas->OnMouseDown(MouseOf(*event));
    update();
}

// Uses m_canvas unchecked; the caller has tested it.
void CDoodleBoard::UpdateCursor(const QPoint& point)
{
    const int tool = m_canvas->GetTool();
    Qt::CursorShape shape = Qt::CrossCursor;
    if ((tool == kDoodleSelect || tool == kDoodleFloating) && m_canvas->ObjectState() != 0) {
        const RECT r = m_canvas->ObjectRect();
        // The right and bottom edges are outside: with left 10 and right 50, x 49 shows the move
        // cursor and x 50 the cross.
        if (point.x() >= r.left && point.x() < r.right && point.y() >= r.top && point.y() < r.bottom)
            shape = Qt::SizeAllCursor;
    } else if (tool == kDoodleText && m_canvas->ObjectState() != 0 &&
               m_canvas->Tracker().SetCursor(this, POINT{point.x(), point.y()})) {
        // The tracker has already set a cursor for its frame, which the call at the end would
        // overwrite.
        return;
    }
    setCursor(shape);
}

// Returns true only when the key was turned into a command, so that callers pass everything else
// on. The command goes through WindowProc and so gets the same repaint as one from another window.
bool CDoodleBoard::HandleShortcut(const QKeyEvent& key)
{
    if ((key.modifiers() & Qt::ControlModifier) == 0) return false;
    int code = 0;
    switch (key.key()) {
        case Qt::Key_V: code = kDoodlePaste; break;
        case Qt::Key_C: code = kDoodleCopy; break;
        case Qt::Key_X: code = kDoodleCut; break;
        case Qt::Key_S: code = kDoodleSaveAs; break;
        case Qt::Key_Z: code = kDoodleUndo; break;
        default: return false;
    }
    SendMessage(WM_DOODLE_COMMAND, code, 0);
    return true;
}

bool CDoodleBoard::event(QEvent* event)
{
    // Taken before QWidget handles the key, so a shortcut doesn't go on to the ordinary key
    // handling.
    if (event->type() == QEvent::KeyPress && m_canvas && HandleShortcut(*static_cast<QKeyEvent*>(event))) return true;
    return QWidget::event(event);
}

bool CDoodleBoard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textEdit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // This list has to match the keys in HandleShortcut: a key accepted here but unknown there
        // would fall through to the editor.
        if ((key->modifiers() & Qt::ControlModifier) != 0 &&
            (key->key() == Qt::Key_V || key->key() == Qt::Key_C || key->key() == Qt::Key_X ||
             key->key() == Qt::Key_S || key->key() == Qt::Key_Z)) {
            // Qt asks with ShortcutOverride before it looks for a matching shortcut. Accepting it
            // makes the key arrive as an ordinary KeyPress, which then goes to the board's command
            // and not to the editor's own copy, paste or undo.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            return HandleShortcut(*key);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CDoodleBoard::OnEditorTextChanged()
{
    // Changes made while the editor is hidden are not typing and must not resize the text box.
    if (!m_canvas || m_textEdit == nullptr || m_textEdit->isHidden()) return;
    const QTextBlock last = m_textEdit->document()->lastBlock();
    const QFontMetrics metrics(m_textEdit->font());
    int lines = 0;
    // Counts lines as displayed, wrapping included: a paragraph wrapped over three lines and a
    // short one give 4. A paragraph not laid out yet, or with no lines, counts as one.
    for (QTextBlock block = m_textEdit->document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() != nullptr ? std::max(1, block.layout()->lineCount()) : 1;
    // The width is that of the whole last paragraph measured on one line, even when it is wrapped.
    m_canvas->OnTextChanged(lines, metrics.horizontalAdvance(last.text()), metrics.height());
    update();
}

void CDoodleBoard::UndoRedoChanged(bool undo, bool redo)
{
    Send(m_hToolStrip, WM_DOODLE_UNDOREDO, undo ? 1 : 0, redo ? 1 : 0);
}

void CDoodleBoard::PictureChanged()
{
    Send(m_hOwner, WM_DOODLE_CHANGED);
}

void CDoodleBoard::PasteShrunk()
{
    Send(m_hOwner, WM_DOODLE_SHRUNK);
}

void CDoodleBoard::ColorPicked(bool foreground, COLORREF color)
{
    // The address is good only until Send returns, so the receiver has to copy the colour.
    COLORREF picked = color;
    Send(m_hColourBar, foreground ? WM_DOODLE_SETFORECOLOR : WM_DOODLE_SETBACKCOLOR, reinterpret_cast<WPARAM>(&picked));
}

QImage CDoodleBoard::ClipboardImage()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Qt's clipboard comes first; the reader that may be set is asked only when Qt offers no
    // image.
    if (clipboard != nullptr && clipboard->mimeData() != nullptr && clipboard->mimeData()->hasImage())
        return clipboard->image();
    return m_readClipboard ? m_readClipboard() : QImage();
}

void CDoodleBoard::PutOnClipboard(const QImage& picture)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(picture);
}

void CDoodleBoard::SaveAs()
{
    const std::optional<std::string> path =
        ChooseSaveFile(GetSafeHwnd(), SaveFileRequest{"", "bmp", "BMP图像文件(*.bmp)|*.bmp||"});
    // No path means nothing was chosen, so it ends without a message.
    if (!path) return;
    if (m_canvas->WriteBmpFile(*path))
        MessageBox(nullptr, "保存成功!", "保存成功", MB_ICONINFORMATION);
    else
        MessageBox(nullptr, "保存失败!", "保存失败", MB_ICONINFORMATION);
}

void CDoodleBoard::ShowTextEditor(const RECT& box, COLORREF text, COLORREF back, const QFont& font)
{
    if (m_textEdit == nullptr) return;
    // Colours, font and place are set while the editor may still be hidden, so it appears in its
    // final form; the focus comes after show because a hidden widget can't take the keyboard.
    m_textEdit->SetTextColor(text);
    m_textEdit->SetBackColor(back);
    m_textEdit->setFont(font);
    MoveTextEditor(box);
    m_textEdit->show();
    m_textEdit->setFocus();
}

void CDoodleBoard::MoveTextEditor(const RECT& box)
{
    // Qt wants a width and height where RECT has edges: {10,20,110,60} becomes 100 by 40 at
    // (10,20).
    if (m_textEdit != nullptr) m_textEdit->setGeometry(box.left, box.top, box.right - box.left, box.bottom - box.top);
    update();
}

void CDoodleBoard::HideTextEditor()
{
    if (m_textEdit == nullptr) return;
    m_textEdit->hide();
    // Clearing would otherwise raise textChanged. The text is gone after this, so TextEditorText
    // has to be called before.
    const QSignalBlocker quiet(m_textEdit);
    m_textEdit->clear();
}

QString CDoodleBoard::TextEditorText()
{
    return m_textEdit != nullptr ? m_textEdit->toPlainText() : QString();
}

QPoint CDoodleBoard::CursorPos()
{
    // Converted to the board's own coordinates, the same ones MouseOf passes to the canvas.
    return mapFromGlobal(QCursor::pos());
}
