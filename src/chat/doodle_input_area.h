#pragma once
// What doodle mode adds to a chat window's input area, the same in every chat window: the board
// (1179) with its colour bar (1180) and tool strip (1181), the three option buttons (1183, 1182,
// 1184) whose captions follow the tool and the image button (1185), the two menus behind them, and
// the drawing taken out of the board to be sent.
#include "chat/doodle_menus.h"
#include "controls/command_table.h"
#include "controls/doodle_color_bar.h"
#include "controls/doodle_tool_bar.h"
#include "controls/gradient_button.h"
#include "media/doodle_board.h"
#include "platform/win_types.h"

#include <QImage>
#include <QRect>

#include <functional>

class CMsgRichEdit;
class CSettings;
class QAbstractButton;
class QMenu;
class QWidget;
class MessageWindow;

enum DoodleControlId : UINT {
    kDoodleBoardId = 1179,
    kDoodleColourBarId = 1180,
    kDoodleToolStripId = 1181,
    kDoodleOption2Id = 1182,
    kDoodleOption1Id = 1183,
    kDoodleOption3Id = 1184,
    kDoodleImageId = 1185,
};

class DoodleInputArea {
public:
    // The window's popup look, given to each doodle menu before it opens; may be empty.
    using PopupLook = std::function<void(QMenu*)>;

    // Creates the controls as hidden children of the window; the window is the board's owner and
    // hears WM_DOODLE_CHANGED, WM_DOODLE_SHRUNK and the tool strip's DoodleCommand.
    void Create(QWidget& window, MessageWindow& owner, PopupLook look);

    // Shows the board and the bars in the input area (the buttons along its top when there is room
    // for them) or hides them all.
    void Place(bool shown, const QRect& inputArea, int buttonRoom, bool roomForButtons);
    // A tool chosen on the tool strip: the option buttons take its captions; FALSE outside 1 to 15.
    BOOL OnToolChanged(int tool);

    // The menus' and the buttons' commands; FALSE for an id that is not one of them.
    BOOL OnCommand(UINT id);
    CommandState StateOf(UINT id) const { return m_commands.StateOf(id); }

    // Sending in doodle mode: a pending text box or picture is committed and the drawing joins the end
    // of the input box (which is not typing); the board is cleared unless only a selection was sent.
    // FALSE, with the box untouched, when nothing is drawn.
    BOOL MoveDrawingInto(CMsgRichEdit& input);
    // A window's mode switch: into doodle mode the input area grows by extra pixels; back, it takes
    // its height from before and the input box the focus. The switch button's caption follows.
    void SwitchMode(BOOL& doodleMode, int& inputHeight, int extra, QAbstractButton& switchButton, QWidget& inputBox);

    // The tool strip takes the skin's chat colours (ChatBkColor1 and ChatMsgWndFrameClr) and repaints;
    // without settings it keeps its own.
    void TakeSkinColours(const CSettings* settings);

    CDoodleBoard& Board() { return m_board; }
    const DoodleOptions& Options() const { return m_options; }
    // Sends the board a command as its menus do.
    void SendCommand(int code, int value);

private:
    void RegisterCommands();
    void OpenOptionMenu(int option);
    void OpenImageMenu();
    void TrackAtButton(QMenu* menu, const QWidget& anchor);
    void PlaceButtons();

    QWidget* m_window = nullptr;
    CDoodleBoard m_board;
    CDoodleColorBar m_colourBar;
    CDoodleToolBar m_toolStrip;
    CGradientButton m_options3[3];
    CGradientButton m_imageButton;
    CommandTable m_commands;
    PopupLook m_look;
    DoodleOptions m_options;
    bool m_shown = false;
    bool m_buttonsShown = false;
    int m_buttonY = 0;
    int m_buttonRoom = 0;
    int m_savedInputHeight = 0;
};
