#pragma once
// What a flood made the program refuse or drop, told in one notice per burst: the counts gather from
// the first refusal on and are told a moment later, so a thousand refusals cost one notice.
#include <QObject>

#include <functional>

class BurstReport {
public:
    using Tell = std::function<void(int senders, int items)>;
    // context ends the pending report with it.
    BurstReport(QObject& context, int delayMs, Tell tell);

    void Add(int senders, int items);

private:
    QObject& m_context;
    int m_delayMs;
    Tell m_tell;
    int m_senders = 0, m_items = 0;
    bool m_due = false;
};
