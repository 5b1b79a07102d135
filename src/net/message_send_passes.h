#pragma once
// Delivery of one message to each of its recipients with receipts: a public-key request to those
// that can decipher, their own enciphered datagram once the key has come, the common plain datagram
// to the others, and every pass sends again what has not been confirmed. The chat window and the send
// job both deliver through it; each owns the timer that runs the passes.
#include "net/packet.h"
#include "net/recipient_send_state.h"
#include "platform/win_types.h"

#include <string>
#include <vector>

class CMsgManager;
class CSettings;

// A message text carries at most this many bytes; an enciphered one one byte less.
constexpr int kMaxSentTextBytes = 7680;

// Appends the font trailer to a message text. A text too long for both is cut on a whole character
// first, so that the trailer, which the peer reads off the end, arrives whole (room is left for an
// enciphered text, which carries one byte less).
void AppendFontTrailer(std::string& text, const std::string& trailer);

class MessageSendPasses {
public:
    MessageSendPasses() = default;
    virtual ~MessageSendPasses() = default;
    MessageSendPasses(const MessageSendPasses&) = delete;
    MessageSendPasses& operator=(const MessageSendPasses&) = delete;

    // One pass over all recipients; always TRUE.
    BOOL SendRound();
    // Enciphers for the recipient when it can and builds its own datagram; state 3. Always TRUE.
    BOOL BuildRecipientPacket(RecipientSendState* state);
    // Writes the enciphered body for the recipient into body (kMaxPacketSize bytes); FALSE when no
    // cipher is common or a step fails (its box follows once the event loop turns).
    BOOL EncryptMessage(BuddyRecord* recipient, const char* text, char* body);
    // A public-key answer for the first recipient waiting for the sender's key; sends its enciphered
    // datagram at once. FALSE when no recipient waits for it.
    BOOL OnRecipientPublicKey(const MsgPacket* answer, const BYTE* modulus, DWORD length, DWORD exponent,
                              DWORD capability);
    // A receipt for packetNumber (0: any) from a recipient whose datagram went out. FALSE when none matches.
    BOOL OnRecipientReceipt(const MsgPacket* packet, DWORD packetNumber);
    // TRUE when there is no recipient or every recipient has confirmed.
    BOOL AllRecipientsAcknowledged();

    CMsgManager* m_pMsgManager = nullptr;
    CSettings* m_pSettings = nullptr;
    std::vector<RecipientSendState> m_sendStates;
    LONG m_nPacketNo = 0;  // one number for all recipients
    DWORD m_dwCommand = 0;
    std::string m_strSendText;   // cut to kMaxSentTextBytes when the recipients are set up
    std::string m_strExtension;  // the encoded list of offered files; empty without files
    std::string m_strSealedGist; // what the line telling of a sealed message's read notice names it by
    char m_plainDatagram[kMaxPacketSize] = {};
    int m_nPlainLength = 0;

protected:
    // Fills the state records (one per entry of recipients; a null entry stays confirmed) for a new
    // message: every recipient's old peer key is dropped so that each message asks for it again.
    void SetUpRecipients(BuddyRecord* const* recipients, int count);
    // Sends the recipient's datagram; a sealed message is remembered as sent to it.
    void SendToRecipient(const BuddyRecord& buddy, const char* datagram, int length);
    // The recipients whose state is not confirmed, each as "name" lines for a failure report.
    std::vector<BuddyRecord*> UnconfirmedRecipients() const;
};
