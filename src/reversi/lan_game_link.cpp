#include "reversi/lan_game_link.h"

#include "reversi/board_wnd.h"
#include "reversi/com_query.h"
#include "reversi/com_text.h"
#include "reversi/game_dlg.h"
#include "reversi/lan_data_set.h"
#include "reversi/lan_users.h"
#include "reversi/select_opponent_dlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

void FailureBox(const QString& text)
{
    QMessageBox box(QMessageBox::Information, u"失败"_s, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString KeyOf(LanMessageKind kind)
{
    LanGameMessage message;
    message.kind = kind;
    return std::get<QString>(EncodeLanMessage(message).front().second);
}

}  // namespace

LanGameLink::LanGameLink(ITKModuleSite* site, ITKRoot* root) : m_site(site), m_root(root) {}

LanGameLink::~LanGameLink()
{
    CloseDialog();
}

CGameDlg* LanGameLink::Dialog() const
{
    return m_dialog;
}

CGameDlg* LanGameLink::OpenDialog()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    if (m_dialog == nullptr) {
        m_dialog = new CGameDlg(m_values, this);
        if (m_dialogMade) m_dialogMade(*m_dialog);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
}

void LanGameLink::CloseDialog()
{
    if (m_dialog == nullptr) return;
    // Deleted from the event loop: a disc may be turning over inside a wait of its own.
    m_dialog->hide();
    m_dialog->deleteLater();
    m_dialog = nullptr;
}

void LanGameLink::Send(const QString& to, const LanGameMessage& message)
{
    if (m_site == nullptr || to.isEmpty()) return;
    ITKData* data = MakeLanDataSet(EncodeLanMessage(message));
    if (data == nullptr) return;
    m_session.NoteSent(to, message);
    m_site->SendData(ToBstr(to).get(), data);
    data->Release();
}

void LanGameLink::Send(const QString& to, LanMessageKind kind)
{
    LanGameMessage message;
    message.kind = kind;
    Send(to, message);
}

void LanGameLink::SendMove(const QString& to, int cell)
{
    LanGameMessage message;
    message.kind = LanMessageKind::kPlayer;
    message.cell = cell;
    Send(to, message);
}

void LanGameLink::SendSysInfo(const QString& to, const QString& text, int type, int command)
{
    LanGameMessage message;
    message.kind = LanMessageKind::kSysInfo;
    message.text = text;
    message.sysType = type;
    message.command = static_cast<LanCommand>(command);
    Send(to, message);
}

void LanGameLink::SendChat(const QString& to, const QString& text)
{
    LanGameMessage message;
    message.kind = LanMessageKind::kChat;
    message.text = text;
    Send(to, message);
}

void LanGameLink::ProbeAllUsers()
{
    const QString addresses = ProbeAddresses(ReadLanUsers(m_root), OwnAddress(m_root));
    if (!addresses.isEmpty()) Send(addresses, LanMessageKind::kAskPlugin);
}

void LanGameLink::InviteChatPartner(const VARIANT& selection)
{
    // Only a list holding exactly the one partner names whom to invite.
    if (selection.vt != VT_DISPATCH) return;
    auto* partners = QueryAs<ITKDataCollection>(selection.pdispVal, IID_ITKDataCollection);
    if (partners == nullptr) return;
    std::int32_t count = 0;
    IDispatch* item = nullptr;
    const bool one = partners->GetCount(&count) == S_OK && count == 1 && partners->Item(0, &item) == S_OK;
    partners->Release();
    if (!one || item == nullptr) return;
    auto* partner = QueryAs<ITKData>(item, IID_ITKData);
    item->Release();
    if (partner == nullptr) return;
    const QString version = LanDataSetString(partner, u"TK_Version"_s);
    const QString ip = LanDataSetString(partner, u"TK_UserIP"_s);
    partner->Release();
    if (!SupportsPlugins(version)) {
        FailureBox(u"对方版本不支持插件！\n"_s);
        return;
    }
    // The invitation follows once the program has found the game there.
    Send(ip, LanMessageKind::kAskBuddyPlugin);
}

void LanGameLink::Invite(const QString& to)
{
    Send(to, LanMessageKind::kAskComeGame);
    const QString sent = u"已向 %1 发出黑白棋游戏邀请，请等待对方答复。"_s.arg(to);
    if (m_dialog != nullptr) {
        m_dialog->AppendInfo(u">>"_s + sent + u"\r\n"_s);
        return;
    }
    // An invitation from the chat's menu has no game window to say it in (opening one would take up a
    // game left unfinished there): a box says it, without holding up the answer, and goes when the
    // game starts.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    if (m_sentBox != nullptr) m_sentBox->close();
    m_sentBox = new QMessageBox(QMessageBox::Information, u"黑白棋"_s, sent, QMessageBox::Ok);
    m_sentBox->setTextFormat(Qt::PlainText);
    m_sentBox->setAttribute(Qt::WA_DeleteOnClose);
    m_sentBox->setModal(false);
    m_sentBox->show();
}

ITKData* LanGameLink::Take(const QString& key, QString& sender)
{
    IDispatch* found = nullptr;
    if (m_site == nullptr || m_site->GetData(ToBstr(key).get(), VARIANT_TRUE, &found) != S_OK || found == nullptr)
        return nullptr;
    auto* data = QueryAs<ITKData>(found, IID_ITKData);
    found->Release();
    if (data == nullptr) return nullptr;
    sender = LanDataSetString(data, u"TK_Sender"_s);
    return data;
}

void LanGameLink::OnDataReceived(const QString& key)
{
    const bool probe = key == KeyOf(LanMessageKind::kAskPlugin) || key == KeyOf(LanMessageKind::kAskBuddyPlugin);
    const bool agreement = key == KeyOf(LanMessageKind::kAgreeGame);
    const bool inGame = key == KeyOf(LanMessageKind::kPlayer) || key == KeyOf(LanMessageKind::kChat) ||
                        key == KeyOf(LanMessageKind::kSysInfo);
    // Invitations, refusals and late-acceptance notices stay for the program to show. Game messages
    // are taken even without a game window: for a game no longer open they are dropped, since the
    // program would show them as a notice with nothing to say.
    if (!probe && !agreement && !inGame) return;
    QString sender;
    ITKData* data = Take(key, sender);
    if (data == nullptr) return;
    const std::optional<LanGameMessage> message = DecodeLanMessage(ReadLanDataSet(data));
    data->Release();
    if (probe || !message || sender.isEmpty() || (inGame && m_dialog == nullptr)) return;
    // Only what may be admitted waits, so other hosts cannot crowd out the opponent; and a peer sends
    // no faster than a player reads: more waiting than this is a flood.
    if (agreement ? !m_session.Invited(sender) : sender != m_session.OpponentIp()) return;
    constexpr std::size_t kMaxPending = 64;
    if (m_pending.size() >= kMaxPending) return;
    m_pending.push_back({sender, *message, agreement});
    // Without a desktop no box can open: nothing needs to wait.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ActOnPending();
        return;
    }
    QTimer::singleShot(0, &m_eventContext, [this] { ActOnPending(); });
}

void LanGameLink::ActOnPending()
{
    if (m_acting) return;
    // The user answers one box at a time: a message waits while any other box is open.
    if (QApplication::activeModalWidget() != nullptr) {
        constexpr int kRetryMs = 250;
        QTimer::singleShot(kRetryMs, &m_eventContext, [this] { ActOnPending(); });
        return;
    }
    m_acting = true;
    while (!m_pending.empty()) {
        const Pending next = std::move(m_pending.front());
        m_pending.pop_front();
        const bool opponentToMove = m_dialog != nullptr && m_dialog->board().controller().OpponentToMove();
        if (!m_session.Admit(next.sender, next.message, opponentToMove)) continue;
        if (next.agreement) {
            OnAgreement(next.sender);
        } else {
            OnGameMessage(next.sender, next.message);
        }
    }
    m_acting = false;
}

void LanGameLink::OnAgreement(const QString& sender)
{
    // The move count outlives the window: a closed window or a finished game holds nothing to keep.
    if (m_dialog != nullptr && m_dialog->board().controller().GameInProgress()) {
        Send(sender, LanMessageKind::kAckAgreeGame);
        return;
    }
    StartGameWith(sender, true);
    if (m_dialog != nullptr) m_dialog->AppendInfo(u"对方同意了你的请求，现在开始游戏，由你先下！\r\n"_s);
}

void LanGameLink::StartGameWith(const QString& ip, bool localPlaysBlack)
{
    if (m_sentBox != nullptr) m_sentBox->close();
    CGameDlg* dialog = OpenDialog();
    if (dialog == nullptr) return;
    m_session.SetOpponent(ip);
    dialog->SetOpponent(ip, DisplayName(FindLanUser(m_root, ip)), localPlaysBlack);
}

void LanGameLink::OnGameMessage(const QString& sender, const LanGameMessage& message)
{
    if (m_dialog == nullptr || sender != m_dialog->OpponentIp()) return;
    switch (message.kind) {
        case LanMessageKind::kPlayer:
            m_dialog->OnPeerMove(message.cell);
            break;
        case LanMessageKind::kChat:
            m_dialog->OnPeerChat(message.text);
            break;
        case LanMessageKind::kSysInfo:
            m_dialog->OnPeerSysInfo(message.text, message.sysType, static_cast<int>(message.command));
            // The opponent left: its later messages are nobody's.
            if (message.command == LanCommand::kOpponentLeft) m_session.ForgetOpponent();
            break;
        default:
            break;
    }
}

void LanGameLink::OnViewData(const QString& key, const QString& button)
{
    QString sender;
    ITKData* data = Take(key, sender);
    if (data == nullptr) return;
    data->Release();
    if (sender.isEmpty()) return;
    if (key == KeyOf(LanMessageKind::kAskComeGame)) {
        if (button != u"接受"_s) {
            Send(sender, LanMessageKind::kRefuseGame);
            return;
        }
        Send(sender, LanMessageKind::kAgreeGame);
        StartGameWith(sender, false);
    } else if (key == KeyOf(LanMessageKind::kAckAgreeGame) && button == u"邀请"_s) {
        Invite(sender);
    }
}

void LanGameLink::OnSendDataResult(const QString& address, const QString& key, long result)
{
    if (key == KeyOf(LanMessageKind::kAskPlugin)) {
        CSelectOpponentDlg* selection = m_dialog != nullptr ? m_dialog->VisibleSelection() : nullptr;
        if (result != 0 || selection == nullptr) return;
        // A user the program has forgotten since the probe still answered: listed by address.
        const LanUser user = FindLanUser(m_root, address).value_or(LanUser());
        selection->AddBuddyRow(user.memoName, user.hostName, user.loginName, user.group, user.memoGroup, address);
    } else if (key == KeyOf(LanMessageKind::kChat)) {
        if (result != 0 && m_dialog != nullptr && address == m_dialog->OpponentIp())
            m_dialog->AppendInfo(u">>信息内容发送失败\r\n"_s);
    } else if (key == KeyOf(LanMessageKind::kAskBuddyPlugin)) {
        if (result == 0) {
            Invite(address);
        } else if (result == -4) {
            FailureBox(u"对方没有黑白棋插件！\n如果您想让对方有此插件，请打开设置中的插件设置及管理面板，点击打开插件目录按钮，"
                       "把PelorinGame.so这黑白棋插件动态库以文件形式发送给好友。对方接收时把这动态库接收在插件目录，"
                       "再运行托维克即可。"_s);
        } else {
            FailureBox(u"网络原因或异常错误。请检查"_s);
        }
    }
}
