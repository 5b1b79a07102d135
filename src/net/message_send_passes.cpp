/*
 * Delivers one message to a list of recipients, keeping a small state machine for each.
 * SetUpRecipients comes first: it picks every starting state and cuts the text. SendRound then
 * runs repeatedly and sends what each state calls for, a key request or the message, until the
 * recipient is confirmed. Between passes OnRecipientPublicKey turns a waiting recipient into a
 * ready one and OnRecipientReceipt a ready one into a confirmed one. All datagrams share
 * m_nPacketNo, which receipts are matched against.
 */
#include "net/message_send_passes.h"

#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"

#include <cstdio>
#include <cstring>
#include <vector>

BOOL MessageSendPasses::SendRound()
{
    if (m_pMsgManager == nullptr || m_pSettings == nullptr) return TRUE;
    bool plainBuilt = false;
    for (RecipientSendState& recipient : m_sendStates) {
        // Asked again on each pass until the key arrives; meanwhile this recipient gets no
        // message, not even a plain one.
        if (recipient.state == kAwaitingKey) {
            char request[16];
            std::snprintf(request, sizeof request, "%x",
                          static_cast<unsigned>(KeyRequestCapability(*m_pSettings)));
            m_pMsgManager->SendTo(recipient.buddy, kCommandGetPubKey, request, nullptr, 0, 0);
        }
        // These tests are separate ifs in state order, so a recipient that becomes ready here is
        // also sent its datagram in the same pass.
        if (recipient.state == kKeyKnown) BuildRecipientPacket(&recipient);
        if (recipient.state == kPlain) {
            recipient.state = kReady;
            // Built once per pass, however many recipients turn ready in it; later passes resend
            // the stored bytes. The encrypted bit is masked out because SetUpRecipients sets it in
            // m_dwCommand as soon as one recipient is to get an enciphered body.
            if (!plainBuilt) {
                m_pMsgManager->BuildPacket(m_plainDatagram, m_nPacketNo, m_dwCommand & ~kOptionEncrypted,
                                           m_strSendText.c_str(), m_strExtension.c_str(), &m_nPlainLength, 0,
                                           0);
                plainBuilt = true;
            }
        }
        if (recipient.state == kReady) {
            // An empty datagram marks a recipient of the common plain one; SetUpRecipients clears
            // it for each new message.
            const bool own = !recipient.datagram.empty();
            SendToRecipient(*recipient.buddy, own ? recipient.datagram.data() : m_plainDatagram,
                            own ? static_cast<int>(recipient.datagram.size()) : m_nPlainLength);
        }
    }
    return TRUE;
}

// Uses m_pMsgManager unchecked, so callers test it first.
void MessageSendPasses::SendToRecipient(const BuddyRecord& buddy, const char* datagram, int length)
{
    m_pMsgManager->SendBuiltDatagram(buddy.address, buddy.port, datagram, length);
    // A sealed message's read notice is taken only from a host it went to.
    if ((m_dwCommand & kOptionSealed) != 0)
        m_pMsgManager->m_sealedSent.Add(buddy.address, buddy.port, static_cast<DWORD>(m_nPacketNo),
                                        m_strSealedGist);
}

BOOL MessageSendPasses::BuildRecipientPacket(RecipientSendState* recipient)
{
    std::vector<char> body(kMaxPacketSize);
    std::vector<char> datagram(kMaxPacketSize);
    // When enciphering fails the body is unusable, so the plain text overwrites it and the bit is
    // cleared to match. The recipient still gets a datagram of its own.
    if (!EncryptMessage(recipient->buddy, m_strSendText.c_str(), body.data())) {
        recipient->command &= ~kOptionEncrypted;
        CopyStringN(body.data(), m_strSendText.c_str(), kMaxPacketSize);
    }
    int length = 0;
    m_pMsgManager->BuildPacket(datagram.data(), m_nPacketNo, recipient->command, body.data(),
                               m_strExtension.c_str(), &length, 0, 0);
    recipient->datagram.assign(datagram.data(), datagram.data() + length);
    recipient->state = kReady;
    return TRUE;
}

BOOL MessageSendPasses::EncryptMessage(BuddyRecord* recipient, const char* text, char* body)
{
    if (m_pSettings == nullptr || recipient == nullptr) return FALSE;
    return EncryptMessageText(*m_pSettings, *recipient, text, body);
}

BOOL MessageSendPasses::OnRecipientPublicKey(const MsgPacket* answer, const BYTE* modulus, DWORD length,
                                             DWORD exponent, DWORD capability)
{
    for (RecipientSendState& recipient : m_sendStates) {
        BuddyRecord* buddy = recipient.buddy;
        if (recipient.state != kAwaitingKey || buddy == nullptr || buddy->address != answer->address ||
            buddy->port != answer->port)
            continue;
        // The record keeps its own copy of the modulus. All key fields must be in place before
        // BuildRecipientPacket, which enciphers from this record.
        FreePeerModulus(buddy);
        buddy->peerModulus = new BYTE[length];
        std::memcpy(buddy->peerModulus, modulus, length);
        buddy->peerModulusLength = static_cast<LONG>(length);
        buddy->peerExponent = exponent;
        buddy->peerCapability = capability;
        // Leaves the state at kReady, so later passes repeat the datagram until a receipt comes,
        // and a repeated key answer no longer matches this entry.
        BuildRecipientPacket(&recipient);
        if (m_pMsgManager != nullptr)
            SendToRecipient(*buddy, recipient.datagram.data(), static_cast<int>(recipient.datagram.size()));
        return TRUE;
    }
    return FALSE;
}

BOOL MessageSendPasses::OnRecipientReceipt(const MsgPacket* packet, DWORD packetNumber)
{
    if (packetNumber != 0 && packetNumber != static_cast<DWORD>(m_nPacketNo)) return FALSE;
    for (RecipientSendState& recipient : m_sendStates) {
        // Only kReady matches, so a duplicate receipt does not confirm the same entry twice.
        if (recipient.state == kReady && recipient.buddy != nullptr &&
            recipient.buddy->address == packet->address && recipient.buddy->port == packet->port) {
            recipient.state = kConfirmed;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL MessageSendPasses::AllRecipientsAcknowledged()
{
    for (const RecipientSendState& recipient : m_sendStates)
        if (recipient.state != kConfirmed) return FALSE;
    return TRUE;
}

void MessageSendPasses::SetUpRecipients(BuddyRecord* const* recipients, int count)
{
    const bool ownKeys = m_pSettings->baseKeys.IsUsable() || m_pSettings->enhancedKeys.IsUsable();
    // The limit applies to the whole message: with ENCRYPTNUM_STR at 10, 11 entries all go plain.
    // Null entries count too.
    const bool encryptionAllowed = count <= m_pSettings->ENCRYPTNUM_STR && ownKeys;
    bool anyEncrypted = false;
    // m_sendStates must already have its size; entries beyond it are ignored.
    for (int i = 0; i < count && i < static_cast<int>(m_sendStates.size()); ++i) {
        RecipientSendState& recipient = m_sendStates[i];
        recipient.datagram.clear();
        recipient.SetBuddy(recipients[i]);
        if (recipients[i] == nullptr) {
            // Confirmed from the start, so SendRound never dereferences the null buddy and
            // AllRecipientsAcknowledged does not wait for it.
            recipient.state = kConfirmed;
            continue;
        }
        FreePeerModulus(recipients[i]);
        const bool encrypted = encryptionAllowed && (recipients[i]->optionBits & kOptionEncrypted) != 0;
        recipient.state = encrypted ? kAwaitingKey : kPlain;
        recipient.command = m_dwCommand | (encrypted ? kOptionEncrypted : 0);
        anyEncrypted = anyEncrypted || encrypted;
    }
    // Set after the loop, since inside it the bit would spread to the command of plain recipients
    // further down the list.
    if (anyEncrypted) m_dwCommand |= kOptionEncrypted;
    // Cut whole characters only: a double-byte character at the limit is left out.
    std::vector<char> cut(kMaxSentTextBytes + 1);
    CopyStringN(cut.data(), m_strSendText.c_str(), kMaxSentTextBytes + 1);
    m_strSendText = cut.data();
}

void AppendFontTrailer(std::string& text, const std::string& trailer)
{
    // With an 80-byte trailer room is 7680 - 1 - 80 = 7599, so a 7650-byte text is cut to at most
    // 7599 and the whole stays within 7679.
    const int room = kMaxSentTextBytes - 1 - static_cast<int>(trailer.size());
    if (room >= 0 && static_cast<int>(text.size()) > room) {
        std::vector<char> cut(room + 1);
        CopyStringN(cut.data(), text.c_str(), room + 1);
        text = cut.data();
    }
    text += trailer;
}

// Includes recipients still waiting for a key, not just those whose receipt is outstanding. The
// pointers are the callers' own records, not copies.
std::vector<BuddyRecord*> MessageSendPasses::UnconfirmedRecipients() const
{
    std::vector<BuddyRecord*> result;
    for (const RecipientSendState& recipient : m_sendStates)
        if (recipient.state != kConfirmed && recipient.buddy != nullptr) result.push_back(recipient.buddy);
    return result;
}
