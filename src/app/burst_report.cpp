/*
 * Sums counts until a single timer fires: Add(1, 3) and then Add(0, 2) within the delay tell (1,
 * 5) once.
 */
#include "app/burst_report.h"

#include <QTimer>

BurstReport::BurstReport(QObject& context, int delayMs, Tell tell)
    : m_context(context), m_delayMs(delayMs), m_tell(std::move(tell))
{
}

void BurstReport::Add(int senders, int items)
{
    m_senders += senders;
    m_items += items;
    if (m_due) return;
    m_due = true;
    QTimer::singleShot(m_delayMs, &m_context, [this] {
        // State is reset before telling, so an Add made meanwhile starts a new burst.
        m_due = false;
        const int senders = m_senders, items = m_items;
        m_senders = m_items = 0;
        if ((senders != 0 || items != 0) && m_tell) m_tell(senders, items);
    });
}
