#pragma once
// The lines of the about box's credits and how they roll up the panel, one pixel per tick: which line
// is being scrolled in, how far, and when the next one starts. The panel only draws what this says.
#include <functional>
#include <string>
#include <vector>

enum class CreditLineKind { kBigHeading, kMiddleHeading, kSmallHeading, kPicture, kNormal };

struct CreditLine {
    CreditLineKind kind = CreditLineKind::kNormal;
    std::string text;  // without its kind character; a picture line's text names the picture
};

// A line's kind from its last character: TAB, LF, CR, '^' or anything else.
CreditLine ClassifyCreditLine(const std::string& line);
// The font height of a kind of line, which is also the number of ticks the line takes.
int CreditLineHeight(CreditLineKind kind);

class CreditsRoll {
public:
    static constexpr int kSpeedCount = 3;

    // The pieces between separators become the lines, empty pieces too; starts over from the first.
    void SetCredits(const std::string& text, char separator);
    // A non-zero interval replaces the speed's; the speed becomes the current one.
    void SetSpeed(int index, int intervalMs);
    int IntervalMs() const { return m_intervals[m_speed]; }
    // Back to before the first line, as when scrolling starts.
    void Restart();

    // One tick: the next line starts when the current one has had its ticks (a picture line waits
    // until the picture has scrolled in whole); then the current line moves up a pixel. The height of
    // a named picture comes from `pictureHeight`; a picture of height 0 shows as an empty line.
    // Returns true when a new line started.
    bool Tick(const std::function<int(const std::string&)>& pictureHeight);

    bool Empty() const { return m_lines.empty(); }
    const std::vector<std::string>& Lines() const { return m_lines; }
    const CreditLine& Current() const { return m_current; }
    // Pixels of the current line already scrolled in, before this tick's.
    int Scrolled() const { return m_scrolled - 1; }
    bool FirstPass() const { return m_firstPass; }

private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
    CreditLine m_current;
    int m_intervals[kSpeedCount] = {70, 40, 10};
    int m_speed = 1;
    int m_tick = 1;
    int m_lineHeight = 16;
    int m_scrolled = 0;
    int m_pictureHeight = 0;  // non-zero while a picture scrolls in
    bool m_firstPass = true;
};
