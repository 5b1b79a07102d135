/*
 * Cuts a credits text into lines and steps through them as a small state machine that draws
 * nothing. SetCredits fills the lines and rewinds; each Tick then either scrolls the current line
 * one pixel further or classifies the next one, whose kind sets how many ticks it lasts. After the
 * last line the roll wraps to the first.
 */
#include "mainwnd/credits_roll.h"

CreditLine ClassifyCreditLine(const std::string& line)
{
    CreditLine result{CreditLineKind::kNormal, line};
    // back() on an empty string is undefined.
    if (line.empty()) return result;
    switch (line.back()) {
        case '\t': result.kind = CreditLineKind::kBigHeading; break;
        case '\n': result.kind = CreditLineKind::kMiddleHeading; break;
        case '\r': result.kind = CreditLineKind::kSmallHeading; break;
        case '^': result.kind = CreditLineKind::kPicture; break;
        default: return result;
    }
    result.text.pop_back();
    return result;
}

int CreditLineHeight(CreditLineKind kind)
{
    switch (kind) {
        case CreditLineKind::kBigHeading: return 20;
        case CreditLineKind::kMiddleHeading: return 18;
        case CreditLineKind::kSmallHeading: return 17;
        default: return 16;
    }
}

void CreditsRoll::SetCredits(const std::string& text, char separator)
{
    m_lines.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // "a||b" cut at '|' gives "a", "" and "b". An empty text still gives one empty line.
        m_lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    Restart();
}

void CreditsRoll::SetSpeed(int index, int intervalMs)
{
    if (index < 0 || index >= kSpeedCount) return;
    if (intervalMs != 0) m_intervals[index] = intervalMs;
    m_speed = index;
}

void CreditsRoll::Restart()
{
    m_next = 0;
    m_current = {};
    m_tick = 1;
    m_lineHeight = 16;
    m_scrolled = 0;
    m_pictureHeight = 0;
    m_firstPass = true;
}

bool CreditsRoll::Tick(const std::function<int(const std::string&)>& pictureHeight)
{
    if (m_pictureHeight != 0) {
        if (m_scrolled < m_pictureHeight) {
            ++m_scrolled;
            return false;
        }
        m_pictureHeight = 0;  // whole: the lines go on at once
        m_tick = m_lineHeight;
    }
    bool started = false;
    // The old tick value is tested: after Restart the first line starts on the 16th tick, and a
    // big heading started then gives way 20 ticks later, on the 36th.
    if (m_tick++ % m_lineHeight == 0 && !m_lines.empty()) {
        m_current = ClassifyCreditLine(m_lines[m_next]);
        if (++m_next == m_lines.size()) {
            m_next = 0;
            // The first pass ends when the last line starts, not when it has scrolled in.
            m_firstPass = false;
        }
        m_tick = 1;
        m_scrolled = 0;
        m_lineHeight = CreditLineHeight(m_current.kind);
        if (m_current.kind == CreditLineKind::kPicture) m_pictureHeight = pictureHeight ? pictureHeight(m_current.text) : 0;
        started = true;
    }
    ++m_scrolled;
    return started;
}
