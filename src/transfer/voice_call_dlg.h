#pragma once
// The call window: who the call is with, its state (calling, ringing, talking with the time, ended),
// the loudness of the microphone and of the peer, and the hang-up button. It shows itself when a call
// is placed or starts talking, follows the call while it is open, and offers to close once it ended.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <string>

class CVoiceCalls;
class QLabel;
class QProgressBar;
class QPushButton;

class CVoiceCallDlg : public QDialog {
public:
    explicit CVoiceCallDlg(CVoiceCalls& calls, QWidget* parent = nullptr);
    ~CVoiceCallDlg() override;

    // Brings the window up for the call that was placed or started.
    void ShowCall();
    // The texts shown now, for tests.
    QString StateText() const;
    QString ButtonText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Refresh();
    void OnButton();

    CVoiceCalls& m_calls;
    QLabel* m_peer;
    QLabel* m_state;
    QLabel* m_error;
    QProgressBar* m_microphone;
    QProgressBar* m_speaker;
    QPushButton* m_button;
    QTimer m_refresh;
    QElapsedTimer m_talkingFor;
    bool m_wasTalking = false;
    bool m_ended = true;
};
