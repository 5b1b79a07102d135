/*
 * Tells cue from typing by the text colour alone, so StartTyping and ResetToCue set the colour
 * before they change the text: OnTextChanged runs inside that change and must already see the new
 * state. The event handlers settle the state first and then hand the event to QLineEdit. The bar
 * hears of it through two messages, one for the state and one asking for a new search.
 */
#include "mainwnd/search_edit.h"

#include "common/string_helpers.h"
#include "controls/color_math.h"
#include "platform/message_window.h"
#include "platform/text_encoding.h"

#include <QKeyEvent>

namespace {

constexpr const char* kCueText = "搜索好友...";
constexpr int kCueTimerMs = 1000;

}  // namespace

CSearchEdit::CSearchEdit(MessageWindow& bar, QWidget* parent) : QLineEdit(parent), m_bar(bar)
{
    setFrame(false);
    m_cueTimer.setInterval(kCueTimerMs);
    connect(&m_cueTimer, &QTimer::timeout, this, [this] { OnCueTimer(); });
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    SetTextColor(kCueColor);
    setText(GbkToQString(kCueText));
}

std::string CSearchEdit::TypedText() const
{
    return std::string(TrimRightWhiteSpace(QStringToGbk(text())));
}

void CSearchEdit::SetTextColor(COLORREF color)
{
    m_textColor = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ToQColor(color));
    colours.setColor(QPalette::Base, Qt::white);
    setPalette(colours);
}

void CSearchEdit::StartTyping(LPARAM showClear)
{
    SetTextColor(kTypingColor);
    clear();
    m_bar.SendMessage(WM_SEARCHEDIT_STATE, 0, showClear);
}

void CSearchEdit::ResetToCue()
{
    SetTextColor(kCueColor);
    setText(GbkToQString(kCueText));
    m_cueTimer.stop();
    m_bar.SendMessage(WM_SEARCHEDIT_STATE, 0, 0);
}

void CSearchEdit::mousePressEvent(QMouseEvent* event)
{
    // The cue goes before QLineEdit places the caret, so the click lands in an empty box.
    if (IsCueState())
        StartTyping(0);
    else
        m_bar.SendMessage(WM_SEARCHEDIT_CHANGED, 0, 1);
    m_cueTimer.start();
    QLineEdit::mousePressEvent(event);
}

void CSearchEdit::keyPressEvent(QKeyEvent* event)
{
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint();
    if (character) {
        if (IsCueState()) StartTyping(1);
        m_cueTimer.start();
    }
    QLineEdit::keyPressEvent(event);
}

void CSearchEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Characters composed by an input method count as typed.
    if (!event->commitString().isEmpty() && IsCueState()) StartTyping(1);
    m_cueTimer.start();
    QLineEdit::inputMethodEvent(event);
}

void CSearchEdit::OnTextChanged()
{
    // Setting the cue text also lands here; the colour check keeps it from being reported as typed
    // text, and the bar then gets the search request alone.
    if (!IsCueState() && !TypedText().empty()) m_bar.SendMessage(WM_SEARCHEDIT_STATE, 1, 1);
    update();
    m_bar.SendMessage(WM_SEARCHEDIT_CHANGED, 0, 0);
}

void CSearchEdit::OnCueTimer()
{
    if (!IsCueState() && TypedText().empty() && !rect().contains(mapFromGlobal(QCursor::pos()))) ResetToCue();
}

void CSearchEdit::focusOutEvent(QFocusEvent* event)
{
    m_cueTimer.stop();
    // The cue itself is not empty text, so a box already showing it is left alone; one holding
    // only blanks is reset.
    if (TypedText().empty()) ResetToCue();
    QLineEdit::focusOutEvent(event);
}
