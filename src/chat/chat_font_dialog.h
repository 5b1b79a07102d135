#pragma once
// The chat font dialog: a font with its effects and one of the sixteen text colours (or the colour the
// user had), as the chat windows' font button and the input box's menu open it.
#include "common/chat_font.h"

#include <optional>

class QWidget;

// The font the user chose, starting from current; nothing when the dialog was cancelled.
std::optional<ChatFont> ChooseChatFont(QWidget* parent, const ChatFont& current);
