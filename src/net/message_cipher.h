#pragma once
// Enciphering a message text for one recipient with a fresh session key wrapped in the recipient's
// public key, and deciphering a received body with the own private keys.
#include "net/buddy_record.h"
#include "net/packet.h"
#include "platform/win_types.h"

#include <memory>

class CSettings;

// The capability a public-key request announces: 0x21003 with a usable Enhanced set, else 0x1001.
DWORD KeyRequestCapability(const CSettings& settings);

// The own capability: the union of the usable key sets'.
DWORD OwnKeyCapability(const CSettings& settings);

// Writes the enciphered body for the recipient's peer key into body (kMaxPacketSize bytes). The text
// loses its CR characters and is cut to 7679 bytes without splitting a double-byte character. FALSE
// when no mode is common, or when a step fails: its error box is put up once the event loop turns, so
// that nothing runs under the caller's send state meanwhile. Body is then unusable.
BOOL EncryptMessageText(const CSettings& settings, const BuddyRecord& recipient, const char* text,
                        char* body);

// Deciphers an enciphered body in place (room bytes) into the text with CR LF line ends and returns
// the body's mode in *mode. FALSE for a body without its three fields (no error text), or with
// "CryptDecrypt Err(%X)" / "CryptImportKey Err(%X)" written into body when deciphering fails.
BOOL DecryptMessageText(const CSettings& settings, char* body, int room, DWORD* mode);

// A received message as it reads: the packet itself, or a copy with its body deciphered (or holding
// the decipher error) when it came enciphered; a plain message costs no copy of the packet.
class ReadableMessage {
public:
    ReadableMessage(const MsgPacket& packet, const CSettings* settings);
    const MsgPacket& Packet() const { return m_deciphered ? *m_deciphered : m_packet; }
    BOOL Readable() const { return m_readable; }

private:
    const MsgPacket& m_packet;
    std::unique_ptr<MsgPacket> m_deciphered;
    BOOL m_readable = TRUE;
};
