/*
 * Sets up and drives the widgets a chat window passes in; no state is kept here between calls.
 * WriteInFont is the one place the input box takes its font and colour, both at set-up and after
 * the font dialog. Button clicks are turned into window messages, so the window handles them in
 * its command handler.
 */
#include "chat/chat_window_core.h"

#include "chat/chat_core_defaults.h"
#include "chat/chat_font_dialog.h"
#include "chat/chat_font_qt.h"
#include "chat/input_limit.h"
#include "chat/msg_rich_edit.h"
#include "common/settings.h"
#include "common/settings_keys.h"
#include "controls/color_math.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

#include <optional>

namespace {

void WriteInFont(CMsgRichEdit& input, const ChatFont& font)
{
    input.setFont(QFontOfChatFont(font));
    input.setTextColor(ToQColor(font.color));
}

}  // namespace

void SetUpMessageBoxes(CMsgRichEdit& view, CMsgRichEdit& input, CSettings* settings, const ChatFont& chatFont,
                       const QFont& windowFont)
{
    // The view writes the animated faces of received messages into the data folder the settings name.
    view.m_pSettings = settings;
    view.m_nMode = CMsgRichEdit::kViewMode;
    view.setReadOnly(true);
    view.SetAutoUrlDetect(TRUE);
    view.setFont(windowFont);
    view.KeepTail(kViewTailChars);

    input.m_pSettings = settings;
    input.m_nMode = CMsgRichEdit::kInputMode;
    // The box gets the address of the setting, not its value, so a later change reaches it without
    // another call; settings must outlive that use.
    input.m_pSendMsgEnter = settings != nullptr ? &settings->SendMsgEnter : nullptr;
    WriteInFont(input, chatFont);
    LimitInputLength(input, kInputMaxChars);
}

bool ChooseInputFont(QWidget& window, CMsgRichEdit& input, CSettings* settings, const ChatFont& start,
                     ChatFont& chatFont)
{
    const std::optional<ChatFont> chosen = ChooseChatFont(&window, start);
    // On cancel chatFont, the box and the settings all stay as they were.
    if (!chosen) return false;
    chatFont = *chosen;
    WriteInFont(input, chatFont);
    if (settings != nullptr) {
        settings->chatFont = chatFont;
        settings->Save(kSaveChatFont, TRUE, FALSE);
    }
    return true;
}

void CreateCommandButtons(QWidget& parent, MessageWindow& window, std::initializer_list<CommandButton> buttons)
{
    for (const CommandButton& entry : buttons) {
        entry.button->setParent(&parent);
        entry.button->setObjectName(QString::number(entry.id));
        entry.button->setText(GbkToQString(entry.text));
        entry.button->show();
        // The id is copied for the lambda because the list entry is gone by the time of a click.
        // The window is held by reference and must outlive the connection.
        const UINT id = entry.id;
        QObject::connect(entry.button, &QAbstractButton::clicked, &parent,
                         [&window, id] { window.SendMessage(WM_COMMAND, id, 0); });
    }
}

void BringChatWindowForward(QWidget& window, CMsgRichEdit& view, CMsgRichEdit& input, BOOL force)
{
    // The scroll waits for the event loop, so text inserted just before can be laid out first.
    // With the view as context, the call is dropped if the view is destroyed earlier.
    QTimer::singleShot(0, &view, [target = &view] {
        target->verticalScrollBar()->setValue(target->verticalScrollBar()->maximum());
    });
    view.viewport()->update();
    if (window.isVisible() && !force) {
        const QWidget* focus = QApplication::focusWidget();
        // Only the window itself and its direct children count as focused; focus in a deeper
        // widget still flashes the window.
        const bool focused = focus != nullptr && (focus == &window || focus->parentWidget() == &window);
        if (!focused) QApplication::alert(&window);
        return;
    }
    // A minimised window comes back as it was before: maximised when it was, else normal.
    if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    input.setFocus();
    window.raise();
    window.activateWindow();
}
