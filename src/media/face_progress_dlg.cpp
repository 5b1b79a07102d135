/*
 * Drives a bar, a count text and a Cancel button for a loop that runs on the same thread. Create
 * and DestroyWindow bracket the work and switch the owner window off and on again; in between,
 * SetPos and IsCancelled process waiting events, the only points at which this code lets clicks
 * and repaints through. The button and the keys merely set a flag, which waits until IsCancelled
 * collects it.
 */
#include "media/face_progress_dlg.h"

#include "platform/text_encoding.h"

#include <QCoreApplication>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CFaceProgressDlg::CFaceProgressDlg(const char* verb)
    : QWidget(nullptr, Qt::Dialog), m_verb(GbkToQString(verb))
{
    setWindowTitle(QStringLiteral("正在") + m_verb + QStringLiteral("表情库，请稍候..."));
    auto* layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("1003"));
    m_bar->setTextVisible(false);
    m_text = new QLabel(QStringLiteral(" 0 %"), this);
    m_text->setObjectName(QStringLiteral("1004"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    auto* row = new QHBoxLayout;
    row->addWidget(m_text, 1);
    row->addWidget(cancel);
    layout->addWidget(m_bar);
    layout->addLayout(row);
    setMinimumWidth(320);
}

// Covers a caller that leaves its loop early: the owner is enabled again here. After an explicit
// DestroyWindow the flag is already cleared, so the owner is not touched twice.
CFaceProgressDlg::~CFaceProgressDlg()
{
    DestroyWindow();
}

void CFaceProgressDlg::Create(QWidget* owner)
{
    m_owner = owner != nullptr ? owner->window() : nullptr;
    // Only an owner that was enabled is disabled and remembered, so DestroyWindow cannot enable a
    // window that something else had disabled before.
    if (m_owner != nullptr && m_owner->isEnabled()) {
        m_owner->setEnabled(false);
        m_ownerDisabled = true;
    }
    m_bar->setRange(m_lower, std::max(m_lower, m_upper));
    m_bar->setValue(m_lower);
    // No parent: a child window of the disabled owner would be disabled with it.
    adjustSize();
    if (m_owner != nullptr) move(m_owner->frameGeometry().center() - rect().center());
    show();
}

void CFaceProgressDlg::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    m_bar->setRange(lower, std::max(lower, upper));
}

void CFaceProgressDlg::SetPos(int pos)
{
    // Handlers run in here still see the old position, because m_pos changes afterwards.
    PumpMessages();
    m_pos = pos;
    m_bar->setValue(pos);
    const QString text = Text();
    if (m_text->text() != text) m_text->setText(text);
}

// The percentage is truncated: position 3 in the range 0 to 8 gives 300 / 8 = 37.
QString CFaceProgressDlg::Text() const
{
    const int pos = m_pos;
    // An empty range has no percentage: the count alone is shown.
    int percent = m_upper != m_lower ? (pos - m_lower) * 100 / (m_upper - m_lower) : 100;
    if (percent != 100) percent %= 100;
    return QStringLiteral("正在%1第 %2 个表情，共 %3 个 (%4%)").arg(m_verb).arg(pos).arg(m_upper).arg(percent);
}

bool CFaceProgressDlg::IsCancelled()
{
    PumpMessages();
    // Reading clears the flag, so the caller must act on the one TRUE it gets.
    const bool cancelled = m_cancelled;
    m_cancelled = false;
    return cancelled;
}

void CFaceProgressDlg::DestroyWindow()
{
    // The owner is enabled before this window hides, since a disabled window could not take the
    // activation back.
    if (m_ownerDisabled && m_owner != nullptr) m_owner->setEnabled(true);
    m_ownerDisabled = false;
    hide();
}

void CFaceProgressDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_cancelled = true;
        return;
    }
    QWidget::keyPressEvent(event);
}

void CFaceProgressDlg::PumpMessages()
{
    QCoreApplication::processEvents();
}
