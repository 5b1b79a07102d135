#include "chat/chat_dlg.h"

#include "net/host_display_text.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "support/keyed_settings.h"
#include "support/peer_key_answer.h"
#include "support/pump_events.h"
#include "support/recording_msg_manager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <string>
#include <vector>

namespace {

// A chat window whose display hand-overs are recorded.
class RecordingChatDlg : public CChatDlg {
public:
    void AddNoticeLine(const std::string& text, BOOL show, COLORREF colour) override
    {
        notices.push_back(text);
        EXPECT_FALSE(show);
        EXPECT_EQ(colour, kNoticeLineColor);
    }
    BOOL ShowAndActivate(BOOL force) override
    {
        activations.push_back(force);
        return TRUE;
    }
    std::vector<std::string> notices;
    std::vector<BOOL> activations;
};

class ChatDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer = new BuddyRecord;
        RetainBuddy(peer);
        std::strcpy(peer->userName, "li");
        std::strcpy(peer->hostName, "PC");
        std::strcpy(peer->displayName, "小李");
        peer->address = inet_addr("198.18.0.2");
        peer->port = htons(2425);
        peer->optionBits = kOptionEncrypted;
        chat.CreateWindowHandle();
        chat.AddPeer(peer);
        chat.Attach(&manager, nullptr, &me, nullptr, nullptr, nullptr);
    }
    void TearDown() override { ReleaseBuddy(peer); }

    std::vector<DWORD> SentCommands()
    {
        std::vector<DWORD> commands;
        for (const SentDatagram& datagram : manager.sent) {
            RecvBuffer buffer;
            FillReceiveBuffer(datagram.bytes, manager.m_localAddress, manager.m_port, &buffer);
            MsgPacket packet;
            EXPECT_TRUE(manager.ParsePacket(&buffer, &packet));
            commands.push_back(packet.command);
        }
        manager.sent.clear();
        return commands;
    }

    MsgPacket FromPeer(DWORD command, const std::string& body)
    {
        MsgPacket packet;
        std::strcpy(packet.userName, "li");
        packet.address = peer->address;
        packet.port = peer->port;
        packet.command = command;
        std::snprintf(packet.data, sizeof packet.data, "%s", body.c_str());
        return packet;
    }

    KeyedSettings me{"me", true, true};
    KeyedSettings theirs{"peer", true, true};
    RecordingMsgManager manager;
    BuddyRecord* peer = nullptr;
    RecordingChatDlg chat;
};

TEST_F(ChatDlgTest, AnEncipheredMessageIsResentOnScheduleAndReportedAfterTheLastRetry)
{
    me.RETRYMSEC_STR = 10;
    ASSERT_TRUE(chat.SendChatMessage("你好", 0, FALSE, FALSE, FALSE));
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandGetPubKey});
    const MsgPacket keyAnswer = FromPeer(kCommandAnsPubKey, PeerKeyAnswer(0x21003, theirs.enhancedKeys));
    std::vector<BYTE> modulus = theirs.enhancedKeys.publicKey.modulus;
    ASSERT_TRUE(chat.OnRecipientPublicKey(&keyAnswer, modulus.data(), static_cast<DWORD>(modulus.size()),
                                          theirs.enhancedKeys.publicKey.exponent, 0x21003));
    const DWORD enciphered = kCommandMessageWithCheck | kOptionEncrypted;
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{enciphered});

    // Four resends, then the report and the window brought up; the timer then stops.
    ASSERT_TRUE(PumpUntil([&] { return !chat.notices.empty(); }));
    EXPECT_EQ(SentCommands(), std::vector<DWORD>(4, enciphered));
    EXPECT_EQ(chat.notices[0],
              "给用户 " + FormatHostDisplayText(me, *peer) +
                  " 发送失败！可能用户已下线,或网络原因,或您发送的内容太长。您可刷新用户列表后重试。");
    EXPECT_EQ(chat.activations, std::vector<BOOL>{FALSE});
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(manager.sent.empty());
}

TEST_F(ChatDlgTest, TheReceiptEndsTheResends)
{
    me.RETRYMSEC_STR = 10;
    peer->optionBits = 0;
    ASSERT_TRUE(chat.SendChatMessage("hi", 0, FALSE, FALSE, FALSE));
    EXPECT_EQ(SentCommands(), std::vector<DWORD>{kCommandMessageWithCheck});
    const MsgPacket receipt = FromPeer(0x21, std::to_string(chat.m_nPacketNo));
    EXPECT_TRUE(chat.OnRecipientReceipt(&receipt, chat.m_nPacketNo));
    PumpFor(std::chrono::milliseconds(80));
    EXPECT_TRUE(manager.sent.empty());
    EXPECT_TRUE(chat.notices.empty());
    EXPECT_TRUE(chat.AllRecipientsAcknowledged());
}

TEST_F(ChatDlgTest, AReceivedMessageIsKeptAndDecipheredInTheWindowsCopy)
{
    BuddyRecord meAsPeer;
    GivePeerKey(&meAsPeer, me.enhancedKeys, 0x21003);
    std::vector<char> body(kMaxPacketSize);
    ASSERT_TRUE(EncryptMessageText(theirs, meAsPeer, "第一行\n第二行", body.data()));
    FreePeerModulus(&meAsPeer);

    const MsgPacket packet = FromPeer(kCommandMessageWithCheck | kOptionEncrypted, body.data());
    chat.TakeReceivedMessage(&manager, nullptr, &me, nullptr, &packet);
    EXPECT_TRUE(chat.m_bRecvReadable);
    EXPECT_STREQ(chat.m_recvPacket.data, "第一行\r\n第二行");
    EXPECT_EQ(chat.m_dwCryptMode, 0x20002u);
    EXPECT_STREQ(packet.data, body.data());  // the caller's packet stays as it arrived

    const MsgPacket damaged = FromPeer(kCommandMessageWithCheck | kOptionEncrypted, "20002:00:0011");
    chat.TakeReceivedMessage(&manager, nullptr, &me, nullptr, &damaged);
    EXPECT_FALSE(chat.m_bRecvReadable);
    EXPECT_EQ(std::string(chat.m_recvPacket.data).rfind("CryptDecrypt Err(", 0), 0u);

    const MsgPacket plain = FromPeer(kCommandMessageWithCheck, "plain");
    chat.TakeReceivedMessage(&manager, nullptr, &me, nullptr, &plain);
    EXPECT_TRUE(chat.m_bRecvReadable);
    EXPECT_EQ(chat.m_dwCryptMode, 0u);
}

}  // namespace
