/*
 * Draws a voice call by polling: a 100 ms timer runs Refresh, which reads CVoiceCalls and rewrites
 * the state, error, levels and button from it. A call enters through onCallShown, which the
 * constructor points at ShowCall and the destructor clears. m_ended ties the rest together:
 * ShowCall lowers it, Refresh raises it when the state is idle, and it decides whether the button
 * hangs up or merely hides the window.
 */
#include "transfer/voice_call_dlg.h"

#include "platform/text_encoding.h"
#include "transfer/voice_calls.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRefreshMs = 100;


// 125400 ms gives 125 whole seconds and so "02:05". Two digits are only the least width and there
// are no hours, so 6000000 ms reads "100:00".
QString Duration(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    return QString("%1:%2").arg(seconds / 60, 2, 10, QChar('0')).arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace

CVoiceCallDlg::CVoiceCallDlg(CVoiceCalls& calls, QWidget* parent) : QDialog(parent), m_calls(calls)
{
    setObjectName("voiceCallDlg");
    setWindowTitle(GbkToQString("语音对话"));
    m_peer = new QLabel(this);
    m_state = new QLabel(this);
    m_state->setObjectName("voiceCallState");
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet("color: #b00000");
    m_microphone = new QProgressBar(this);
    m_speaker = new QProgressBar(this);
    for (QProgressBar* level : {m_microphone, m_speaker}) {
        level->setRange(0, 100);
        level->setTextVisible(false);
    }
    m_button = new QPushButton(this);
    m_button->setObjectName("voiceCallButton");
    connect(m_button, &QPushButton::clicked, this, [this] { OnButton(); });

    auto* levels = new QFormLayout;
    levels->addRow(GbkToQString("话筒"), m_microphone);
    levels->addRow(GbkToQString("听筒"), m_speaker);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_peer);
    layout->addWidget(m_state);
    layout->addWidget(m_error);
    layout->addLayout(levels);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    setMinimumWidth(300);

    calls.onCallShown = [this] { ShowCall(); };
    connect(&m_refresh, &QTimer::timeout, this, [this] { Refresh(); });
}

CVoiceCallDlg::~CVoiceCallDlg()
{
    // The callback captures this dialog, so it must go before the dialog does; CVoiceCalls
    // therefore has to outlive the window.
    m_calls.onCallShown = nullptr;
}

void CVoiceCallDlg::ShowCall()
{
    // Refresh only ever raises m_ended, so it is lowered here first; otherwise a new call would
    // still show the closing button.
    m_ended = false;
    m_peer->setText(GbkToQString("与 " + m_calls.PeerName()));
    Refresh();
    m_refresh.start(kRefreshMs);
    show();
    raise();
    activateWindow();
}

QString CVoiceCallDlg::StateText() const
{
    return m_state->text();
}

QString CVoiceCallDlg::ButtonText() const
{
    return m_button->text();
}

void CVoiceCallDlg::Refresh()
{
    const VoiceCallState state = m_calls.State();
    const CVoiceChat& media = m_calls.Media();
    // The clock starts only on the pass that first sees talking; starting it on later passes too
    // would hold the time at 00:00.
    if (state == VoiceCallState::kTalking && !m_wasTalking) m_talkingFor.start();
    m_wasTalking = state == VoiceCallState::kTalking;
    switch (state) {
        case VoiceCallState::kCalling: m_state->setText(GbkToQString("正在呼叫，等待对方回应...")); break;
        case VoiceCallState::kRinging: m_state->setText(GbkToQString("对方已收到请求，等待对方接听...")); break;
        case VoiceCallState::kTalking:
            m_state->setText(GbkToQString("通话中 ") + Duration(m_talkingFor.elapsed()));
            break;
        case VoiceCallState::kIdle:
            m_ended = true;
            m_refresh.stop();
            m_state->setText(GbkToQString("通话已结束"));
            break;
    }
    // CVoiceChat keeps its last device error after Stop, so it is read only while talking.
    const std::string error = state == VoiceCallState::kTalking ? media.DeviceError() : std::string();
    m_error->setText(GbkToQString(error));
    m_error->setVisible(!error.empty());
    m_microphone->setValue(state == VoiceCallState::kTalking ? media.CaptureLevel() : 0);
    m_speaker->setValue(state == VoiceCallState::kTalking ? media.PlaybackLevel() : 0);
    m_button->setText(GbkToQString(m_ended ? "关闭" : "挂断"));
}

void CVoiceCallDlg::OnButton()
{
    if (!m_ended) {
        m_calls.HangUp();
        Refresh();
        return;
    }
    hide();
}

void CVoiceCallDlg::closeEvent(QCloseEvent* event)
{
    // Closing the window of a running call ends it, as the hang-up button does.
    if (!m_ended) m_calls.HangUp();
    Refresh();
    QDialog::closeEvent(event);
}
