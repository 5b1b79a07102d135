/*
 * Runs the doodle controls of a chat window. Create builds them and links them through window
 * handles, so it comes before the other calls. Place records the space available and OnToolChanged
 * the tool's options; both end in PlaceButtons, which lays out the row from that shared state. A
 * click on an option or image button builds a menu, and the chosen id goes through OnCommand and
 * the command table to SendCommand, which passes it to the board as a message.
 */
#include "chat/doodle_input_area.h"

#include "chat/chat_font_dialog.h"
#include "chat/clip_block.h"
#include "chat/chat_font_qt.h"
#include "chat/msg_rich_edit.h"
#include "common/random_id.h"
#include "common/settings.h"
#include "controls/icon_menu.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

namespace {

constexpr int kRowHeight = 18;
constexpr int kBarHeight = 20;
constexpr int kToolStripWidth = 340;
// Indexed by option number, not in the order of the ids: 1183, 1182, 1184.
constexpr UINT kOptionIds[3] = {kDoodleOption1Id, kDoodleOption2Id, kDoodleOption3Id};

// Counts only the actions that carry a submenu, so separators and plain commands do not shift the
// index; null when there are too few.
QMenu* PropertySubmenu(QMenu& menu, int index)
{
    const QList<QAction*> actions = menu.actions();
    int seen = 0;
    for (QAction* action : actions)
        if (QMenu* submenu = action->menu(); submenu != nullptr && seen++ == index) return submenu;
    return nullptr;
}

}  // namespace

void DoodleInputArea::Create(QWidget& window, MessageWindow& owner, PopupLook look)
{
    if (m_window != nullptr) {
        // A window handle made again keeps its controls; only the board's owner handle is new.
        m_board.SetNotifyWindows(m_toolStrip.GetSafeHwnd(), owner.GetSafeHwnd());
        return;
    }
    m_window = &window;
    m_look = std::move(look);
    m_board.setParent(&window);
    m_board.setObjectName(QString::number(kDoodleBoardId));
    m_board.hide();
    m_colourBar.Create(&window, kDoodleColourBarId);
    // The layers (each as large as the desktop) wait until the board is first used.
    m_board.CreateWindowHandle();
    // The bars report to the board, so its handle is made before them. The board's own links to
    // the strip and the colour bar follow once those exist.
    m_colourBar.SetNotifyWnd(m_board.GetSafeHwnd());
    m_toolStrip.Create(0, 0, &window, kDoodleToolStripId);
    m_toolStrip.SetNotifyWnd(m_board.GetSafeHwnd());
    m_board.SetNotifyWindows(m_toolStrip.GetSafeHwnd(), owner.GetSafeHwnd());
    m_board.SetPeerWindow(m_colourBar.GetSafeHwnd());
    m_board.SetClipboardReader(FirstClipboardPicture);
    // The text box's font comes from the chat font dialog, which offers the text colours too.
    m_board.SetFontChooser([](QWidget* parent, const QFont& font, COLORREF colour)
                               -> std::optional<std::pair<QFont, COLORREF>> {
        const std::optional<ChatFont> chosen = ChooseChatFont(parent, ChatFontOfQFont(font, colour, DefaultChatFont()));
        if (!chosen) return std::nullopt;
        return std::make_pair(QFontOfChatFont(*chosen), chosen->color);
    });
    // These captions last only until PlaceButtons writes the ones of the current options on the
    // visible buttons.
    const char* const captions[3] = {"线宽", "线型", "填充"};
    for (int option = 0; option < 3; ++option) {
        CGradientButton& button = m_options3[option];
        button.setParent(&window);
        button.setObjectName(QString::number(kOptionIds[option]));
        button.setText(GbkToQString(captions[option]));
        button.hide();
        QObject::connect(&button, &QAbstractButton::clicked, &window, [this, option] { OpenOptionMenu(option); });
    }
    m_imageButton.setParent(&window);
    m_imageButton.setObjectName(QString::number(kDoodleImageId));
    m_imageButton.setText(GbkToQString("图像操作"));
    m_imageButton.hide();
    QObject::connect(&m_imageButton, &QAbstractButton::clicked, &window, [this] { OpenImageMenu(); });
    RegisterCommands();
}

void DoodleInputArea::TakeSkinColours(const CSettings* settings)
{
    if (settings == nullptr) return;
    m_toolStrip.SetColors(settings->ChatBkColor1, settings->ChatMsgWndFrameClr);
    m_toolStrip.update();
}

// Gives each menu item a table entry that sends its code and value. An item that sets a property
// also gets an update function, which reports whether its value is the canvas's current one. The
// range test relies on the property codes lying together from kDoodleSetPencilStyle to
// kDoodleSetTextFill; a property code outside it would never show as current.
void DoodleInputArea::RegisterCommands()
{
    for (const DoodleMenuItem& item : DoodleMenuItems()) {
        const bool property = item.code >= kDoodleSetPencilStyle && item.code <= kDoodleSetTextFill;
        CommandTable::Update update = nullptr;
        if (property)
            update = [this, item](UINT) -> CommandState {
                const DoodleCanvas* canvas = m_board.Canvas();
                return {true, canvas != nullptr && DoodlePropertyValue(*canvas, item.code) == item.value};
            };
        m_commands.Add(item.id, 0, [this, item](UINT) { SendCommand(item.code, item.value); }, update);
    }
}

void DoodleInputArea::SendCommand(int code, int value)
{
    // The canvas is made late, so a command may be the first to need it. This runs on every
    // command, so CreateCanvas must leave an existing drawing alone.
    m_board.CreateCanvas();
    m_board.SendMessage(WM_DOODLE_COMMAND, static_cast<WPARAM>(code), static_cast<LPARAM>(value));
}

BOOL DoodleInputArea::OnCommand(UINT id)
{
    return m_commands.Run(id);
}

void DoodleInputArea::Place(bool shown, const QRect& inputArea, int buttonRoom, bool roomForButtons)
{
    // Kept in members because OnToolChanged lays the buttons out again later without these
    // arguments.
    m_shown = shown;
    m_buttonsShown = shown && roomForButtons;
    m_buttonY = inputArea.top() + 3;
    m_buttonRoom = buttonRoom;
    m_colourBar.setVisible(shown);
    m_toolStrip.setVisible(shown);
    m_board.setVisible(shown);
    if (!shown) {
        PlaceButtons();
        return;
    }
    m_board.CreateCanvas();
    m_colourBar.move(inputArea.left(), inputArea.top() + 2);
    m_toolStrip.setGeometry(inputArea.left(), inputArea.top() + 2 + kBarHeight + 2, kToolStripWidth, kBarHeight);
    // With the input area's top at 100, the colour bar is at 102, the strip at 124 and the board
    // at 146. QRect's bottom() is the last row inside, hence the + 1 in the height below; an area
    // too low for the board gives height 0.
    const int boardTop = inputArea.top() + 2 * (kBarHeight + 3);
    m_board.setGeometry(inputArea.left(), boardTop, inputArea.width(), std::max(0, inputArea.bottom() + 1 - boardTop));
    PlaceButtons();
}

void DoodleInputArea::PlaceButtons()
{
    const DoodleButtonRow row = PlaceDoodleButtons(m_options, m_buttonRoom);
    for (int option = 0; option < 3; ++option) {
        CGradientButton& button = m_options3[option];
        const bool visible = m_buttonsShown && m_options.shown[option];
        if (visible) {
            button.setText(GbkToQString(m_options.captions[option]));
            button.setGeometry(row.x[option], m_buttonY, row.width[option], kRowHeight);
        }
        button.setVisible(visible);
    }
    // Entry 3 of the row belongs to the image button, which is shown for every tool as long as
    // there is room for the row.
    if (m_buttonsShown) m_imageButton.setGeometry(row.x[3], m_buttonY, row.width[3], kRowHeight);
    m_imageButton.setVisible(m_buttonsShown);
}

BOOL DoodleInputArea::OnToolChanged(int tool)
{
    // An unknown tool leaves the options as they were. A change while the row is hidden is still
    // stored, and shows at the next Place.
    if (!DoodleOptionsForTool(tool, &m_options)) return FALSE;
    PlaceButtons();
    return TRUE;
}

void DoodleInputArea::TrackAtButton(QMenu* menu, const QWidget& anchor)
{
    if (menu == nullptr) return;
    // The menu is new each time, so its states are filled in before it opens. An id of 0 from
    // TrackChatMenu runs nothing.
    UpdateMenuStates(menu, [this](UINT id) { return m_commands.StateOf(id); });
    if (m_look) m_look(menu);
    if (const UINT id = TrackChatMenu(menu, anchor.mapToGlobal(QPoint(0, anchor.height())))) OnCommand(id);
}

void DoodleInputArea::OpenOptionMenu(int option)
{
    const int submenu = DoodleOptionSubmenu(option, m_board.GetTool());
    // Negative means that the tool has no menu behind this button.
    if (submenu < 0) return;
    // The whole property menu is built though only one of its submenus opens. It owns that
    // submenu, so it has to live until TrackAtButton returns.
    const std::unique_ptr<QMenu> menu = BuildDoodlePropertyMenu();
    // Every option menu drops from the first option button, the leftmost of the row.
    TrackAtButton(PropertySubmenu(*menu, submenu), m_options3[0]);
}

void DoodleInputArea::OpenImageMenu()
{
    const std::unique_ptr<QMenu> menu = BuildDoodleImageMenu();
    TrackAtButton(menu.get(), m_imageButton);
}

BOOL DoodleInputArea::MoveDrawingInto(CMsgRichEdit& input)
{
    // Comes before the picture is taken, or an open text box or a pasted picture would be missing
    // from it.
    m_board.CommitPending();
    const QImage drawing = m_board.GetPictureBitmap(FALSE);
    if (drawing.isNull()) return FALSE;
    {
        // What was typed before the switch goes with the drawing rather than being thrown away.
        const QSignalBlocker quiet(&input);
        input.moveCursor(QTextCursor::End);
        input.InsertBitmap(drawing, MakeRandomId());
    }
    // With a selection only that part was sent, so the board keeps its drawing.
    if (!m_board.HasSelection()) SendCommand(kDoodleClear, 0);
    return TRUE;
}

// Changes the caller's mode flag and height but places nothing; the new height takes effect when
// the caller lays the window out. From 120 with an extra of 200 the height becomes 320, and the
// switch back restores 120, whatever the height was changed to in between.
void DoodleInputArea::SwitchMode(BOOL& doodleMode, int& inputHeight, int extra, QAbstractButton& switchButton,
                                 QWidget& inputBox)
{
    if (!doodleMode) {
        m_savedInputHeight = inputHeight;
        inputHeight += extra;
        doodleMode = TRUE;
        switchButton.setText(GbkToQString("文字模式"));
    } else {
        inputHeight = m_savedInputHeight;
        doodleMode = FALSE;
        switchButton.setText(GbkToQString("随手涂鸭"));
        inputBox.setFocus();
    }
}
