// The chat window's feature buttons: their commands, the captions the engine's negotiations set, and
// the window's part of the requests' rules (notices, timers, the program offered to a plain client).
#include "chat/chat_dlg.h"

#include "chat/chat_links.h"
#include "platform/text_encoding.h"

// Connects the feature buttons to m_features and carries its results back to the window. Each
// command builds a fresh context here, so a changed peer, setting or voice service is picked up at
// the next click instead of being cached. The peer is the first of m_peers, or null when the list
// is empty, and the voice entry is null when no link supplies one. Captions are held as GBK
// outside the buttons and converted on the way in and out.
FeatureRequestContext CChatDlg::FeatureContext() const
{
    const ChatLinks& links = GetChatLinks();
    return {m_pRemote, m_pMsgManager, m_pSettings, m_peers.empty() ? nullptr : m_peers.front(),
            links.voiceCalls ? links.voiceCalls() : nullptr};
}

void CChatDlg::RegisterFeatureCommands()
{
    m_commands.Add(kChatRemoteAssist, 0, [this](UINT) { m_features.OnRemoteAssist(FeatureContext()); });
    m_commands.Add(kChatRequestControl, 0, [this](UINT) { m_features.OnRequestControl(FeatureContext()); });
    m_commands.Add(kChatVoice, 0, [this](UINT) { m_features.OnVoiceChat(FeatureContext()); });
    // Sharing goes to the window's own handler, which is given no FeatureContext.
    m_commands.Add(kChatShareFiles, 0, [this](UINT) { OnShareRequest(); });
}

const CHoverButton* CChatDlg::RequestButtonOf(RequestButton button) const
{
    switch (button) {
        case RequestButton::kAssist: return &m_btnRemoteAssist;
        case RequestButton::kControl: return &m_btnRequestControl;
        case RequestButton::kVoice: return &m_btnVoice;
    }
    // A new RequestButton value needs its own case above, because SetFeatureButton and
    // FeatureButtonCaption use the pointer without a null check.
    return nullptr;
}

void CChatDlg::SetRequestButton(RequestButton button, const std::string& caption, BOOL enabled)
{
    SetFeatureButton(button, caption, enabled);
}

void CChatDlg::SetFeatureButton(RequestButton button, const std::string& caption, BOOL enabled)
{
    // The look-up is const so that FeatureButtonCaption can share it; the cast restores write
    // access here, where the window itself is not const.
    auto* control = const_cast<CHoverButton*>(RequestButtonOf(button));
    control->setText(GbkToQString(caption));
    control->setEnabled(enabled != FALSE);
}

std::string CChatDlg::FeatureButtonCaption(RequestButton button) const
{
    return QStringToGbk(RequestButtonOf(button)->text());
}

void CChatDlg::FeatureNotice(const std::string& text)
{
    AddNoticeLine(text, FALSE, kNoticeLineColor);
}

void CChatDlg::StartFeatureTimer(UINT_PTR timer, UINT periodMs)
{
    SetTimer(timer, periodMs);
}

void CChatDlg::StopFeatureTimer(UINT_PTR timer)
{
    KillTimer(timer);
}

void CChatDlg::OfferProgram(const std::string& text)
{
    SendLatestVersion(text);
}

BOOL CChatDlg::ConfirmCloseDuringSession()
{
    return m_features.ConfirmClose(FeatureContext());
}
