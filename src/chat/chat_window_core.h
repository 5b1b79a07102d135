#pragma once
// What the one-to-one and the group chat window do alike with the core they share: the message view
// and the input box set up, their command buttons made, and the window brought forward or flashed.
#include "common/chat_font.h"
#include "platform/win_types.h"

#include <initializer_list>

class CMsgRichEdit;
class CSettings;
class MessageWindow;
class QAbstractButton;
class QFont;
class QWidget;

// What a chat window's view shows at most: the tail of the conversation (the chat log keeps it all), so
// that a flood of messages costs a bounded memory and each insert the same time.
inline constexpr int kViewTailChars = 200000;

// The view read-only with its links found, in the window's font, keeping the tail of kViewTailChars;
// the input box in the user's font and colour, with the send key of the settings (which may be absent)
// and the input limit.
void SetUpMessageBoxes(CMsgRichEdit& view, CMsgRichEdit& input, CSettings* settings, const ChatFont& chatFont,
                       const QFont& windowFont);

// The font button and the input box's font item: the font dialog starts from start; on OK the chosen
// font becomes chatFont, the input box writes in it, and it is stored and saved in the settings (which
// may be absent). False when the user cancelled.
bool ChooseInputFont(QWidget& window, CMsgRichEdit& input, CSettings* settings, const ChatFont& start,
                     ChatFont& chatFont);

// A button of a window: its control id and its text (GBK).
struct CommandButton {
    QAbstractButton* button;
    UINT id;
    const char* text;
};
// Each button becomes a shown child of parent named by its id, whose click reaches window as
// WM_COMMAND with the id.
void CreateCommandButtons(QWidget& parent, MessageWindow& window, std::initializer_list<CommandButton> buttons);

// The newest line of the view in sight; a visible window without force is only flashed when the
// focus is elsewhere, any other is shown, restored from the task bar, focused and brought forward.
void BringChatWindowForward(QWidget& window, CMsgRichEdit& view, CMsgRichEdit& input, BOOL force);
