/*
 * Enciphers a text for one recipient and deciphers a received body, each message under its own
 * symmetric key, wrapped with the recipient's RSA key. EncryptMessageText picks key set and cipher
 * from the capabilities both sides have, imports the peer's key and lets WrapBlowfishText or
 * WrapRc2Text fill in the wrapped key and cipher text, which are then formatted into the body.
 * DecryptMessageText goes the other way, led by the mode in the body, and writes its result over
 * that body. ReadableMessage runs it on a copy of a packet.
 */
#include "net/message_cipher.h"

#include "common/blowfish.h"
#include "common/error_boxes.h"
#include "common/hex_text.h"
#include "common/key_set.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/encrypted_message_body.h"
#include "net/line_ends.h"
#include "net/message_commands.h"
#include "net/message_send_passes.h"
#include "net/packet.h"
#include "net/public_key_blob.h"
#include "platform/crypto_provider.h"
#include "platform/last_error.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kBlowfishOptions = CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding;
constexpr DWORD kSessionKeyBytes = 16;
constexpr DWORD kWrapRoom = 1024;
constexpr DWORD kMaxPeerModulusBytes = kMaxRsaBits / 8;
// A SIMPLEBLOB starts with the blob header and the wrapping algorithm; the wrapped key follows.
constexpr DWORD kSimpleBlobHead = sizeof(BLOBHEADER) + sizeof(ALG_ID);

// Destroys a provider key when the scope ends.
class ScopedKey {
public:
    ~ScopedKey()
    {
        if (key != 0) CryptDestroyKey(key);
    }
    HCRYPTKEY key = 0;
};

// The text as it is enciphered: without CR, cut to fit the enciphered room with its NUL, never in the
// middle of a double-byte character.
std::string PlainTextForCipher(const char* text)
{
    // CRs go first, so that they take up none of the room the cut leaves.
    std::vector<char> stripped(kMaxPacketSize);
    StripCarriageReturns(text, stripped.data(), kMaxPacketSize);
    std::vector<char> cut(kMaxSentTextBytes);
    CopyStringN(cut.data(), stripped.data(), kMaxSentTextBytes);
    return cut.data();
}

// A peer's key answer meets this inside a send pass, which holds its recipients' state.
BOOL FailEncryption(const char* step)
{
    ShowLastErrorBoxLater(step);
    return FALSE;
}

// The failure text replaces the body and takes its code from GetLastError, so nothing that changes
// that code may come between the failing call and this one.
BOOL FailDecryption(const char* format, char* body, int room)
{
    std::snprintf(body, room, format, static_cast<unsigned>(GetLastError()));
    return FALSE;
}

std::string HexOf(const BYTE* bytes, DWORD count, bool reversed)
{
    std::string text(2 * count + 1, '\0');
    if (reversed)
        BytesToHexReversed(bytes, static_cast<int>(count), text.data());
    else
        BytesToHex(bytes, static_cast<int>(count), text.data());
    text.resize(2 * count);
    return text;
}

BOOL WrapBlowfishText(HCRYPTPROV provider, HCRYPTKEY peerKey, const char* text, EncryptedMessageBody* out)
{
    // CryptEncrypt works in place: 16 key bytes go in and a whole RSA block comes out, 128 bytes
    // with a 1024-bit key. The buffer therefore has to be much larger than the key.
    BYTE sessionKey[kWrapRoom] = {};
    if (!CryptGenRandom(provider, kSessionKeyBytes, sessionKey)) return FailEncryption("CryptGenRandom");
    // The cipher must be set up before CryptEncrypt overwrites the session key with its wrapped
    // form.
    const CBlowfish cipher(sessionKey, kSessionKeyBytes);
    DWORD wrappedLength = kSessionKeyBytes;
    const BOOL wrapped = CryptEncrypt(peerKey, 0, TRUE, 0, sessionKey, &wrappedLength, kWrapRoom);
    if (!wrapped) {
        SecureZeroMemory(sessionKey, sizeof sessionKey);
        return FailEncryption("CryptEncrypt");
    }
    // The crypto provider gives an RSA block with its lowest byte first; the body carries it
    // highest byte first. DecryptMessageText turns it round again.
    out->wrappedKey = HexOf(sessionKey, wrappedLength, true);

    const std::string plain = PlainTextForCipher(text);
    // The closing NUL is enciphered along with the text.
    const DWORD plainLength = static_cast<DWORD>(plain.size()) + 1;
    // PKCS5 padding adds at least one byte: a 7-character text is 8 bytes with its NUL and grows
    // to 16.
    std::vector<BYTE> cipherText(CBlowfish::GetPaddedLength(plainLength, kBlowfishOptions));
    const DWORD cipherLength = cipher.Encrypt(reinterpret_cast<const BYTE*>(plain.c_str()), cipherText.data(),
                                              plainLength, kBlowfishOptions);
    out->cipherText = HexOf(cipherText.data(), cipherLength, false);
    return TRUE;
}

BOOL WrapRc2Text(HCRYPTPROV provider, HCRYPTKEY peerKey, const char* text, EncryptedMessageBody* out)
{
    ScopedKey sessionKey;
    if (!CryptGenKey(provider, CALG_RC2, CRYPT_EXPORTABLE, &sessionKey.key))
        return FailEncryption("CryptGenKey");
    DWORD blobLength = 0;
    // With no buffer the call only reports the size needed; the second call fills the blob.
    if (!CryptExportKey(sessionKey.key, peerKey, SIMPLEBLOB, 0, nullptr, &blobLength))
        return FailEncryption("CryptExportKey");
    std::vector<BYTE> blob(blobLength);
    if (!CryptExportKey(sessionKey.key, peerKey, SIMPLEBLOB, 0, blob.data(), &blobLength) ||
        blobLength < kSimpleBlobHead)
        return FailEncryption("CryptExportKey");
    // Only the wrapped key travels. The head before it is the same for every message, and
    // DecryptMessageText builds it anew.
    out->wrappedKey = HexOf(blob.data() + kSimpleBlobHead, blobLength - kSimpleBlobHead, true);

    const std::string plain = PlainTextForCipher(text);
    // Enciphering is in place and padding lengthens the data, so the buffer has the full packet
    // size instead of the text's length.
    std::vector<BYTE> cipherText(kMaxPacketSize);
    std::memcpy(cipherText.data(), plain.c_str(), plain.size() + 1);
    DWORD length = static_cast<DWORD>(plain.size()) + 1;
    if (!CryptEncrypt(sessionKey.key, 0, TRUE, 0, cipherText.data(), &length, kMaxPacketSize))
        return FailEncryption("CryptEncrypt RC2");
    out->cipherText = HexOf(cipherText.data(), length, false);
    return TRUE;
}

}  // namespace

DWORD KeyRequestCapability(const CSettings& settings)
{
    return settings.enhancedKeys.IsUsable() ? kEnhancedSetCapability | kBaseSetCapability
                                            : kBaseSetCapability;
}

DWORD OwnKeyCapability(const CSettings& settings)
{
    return settings.baseKeys.publicKey.capability | settings.enhancedKeys.publicKey.capability;
}

BOOL EncryptMessageText(const CSettings& settings, const BuddyRecord& recipient, const char* text, char* body)
{
    const DWORD common = OwnKeyCapability(settings) & recipient.peerCapability;
    const KeySet& keys = (common & kCapabilityRsa1024) != 0 ? settings.enhancedKeys : settings.baseKeys;
    EncryptedMessageBody message;
    // A mode counts only when both sides have all of its bits. Blowfish is preferred to RC2; with
    // neither in common the call returns FALSE without an error box.
    if ((common & kModeBlowfish) == kModeBlowfish)
        message.mode = kModeBlowfish;
    else if ((common & kModeRc2) == kModeRc2)
        message.mode = kModeRc2;
    else
        return FALSE;

    // A key longer than the provider takes is never laid into a blob.
    const DWORD modulusLength = static_cast<DWORD>(recipient.peerModulusLength);
    if (recipient.peerModulus == nullptr || recipient.peerModulusLength <= 0 ||
        modulusLength > kMaxPeerModulusBytes) {
        // No system call has failed at this point, so a code is set for the error box to show.
        SetLastError(NTE_BAD_KEY);
        return FailEncryption("CryptImportKey");
    }
    std::vector<BYTE> blob(kMaxPacketSize);
    const DWORD blobLength = BuildPublicKeyBlob(recipient.peerModulus, modulusLength, recipient.peerExponent,
                                                blob.data(), kMaxPacketSize);
    ScopedKey peerKey;
    if (!CryptImportKey(keys.provider, blob.data(), blobLength, 0, 0, &peerKey.key))
        return FailEncryption("CryptImportKey");

    const BOOL done = message.mode == kModeBlowfish
                          ? WrapBlowfishText(keys.provider, peerKey.key, text, &message)
                          : WrapRc2Text(keys.provider, peerKey.key, text, &message);
    if (!done) return FALSE;
    const std::string formatted = FormatEncryptedBody(message);
    // The caller's body must have room for kMaxPacketSize bytes: the longest text let through is
    // one less, and its NUL takes the last.
    if (formatted.size() >= static_cast<std::size_t>(kMaxPacketSize)) return FALSE;
    std::memcpy(body, formatted.c_str(), formatted.size() + 1);
    return TRUE;
}

BOOL DecryptMessageText(const CSettings& settings, char* body, int room, DWORD* mode)
{
    if (room < 1) return FALSE;
    EncryptedMessageBody message;
    // When the body does not parse, mode is left unset and no error text is written, unlike the
    // failures further down.
    if (!ParseEncryptedBody(body, &message)) return FALSE;
    *mode = message.mode;
    const bool enhanced = (message.mode & kCapabilityRsa1024) != 0 && settings.enhancedKeys.IsUsable();
    const KeySet& keys = enhanced ? settings.enhancedKeys : settings.baseKeys;

    int count = 0;
    if ((message.mode & kCapabilityBlowfish) != 0) {
        BYTE sessionKey[kWrapRoom] = {};
        HexToBytesReversed(message.wrappedKey.c_str(), sessionKey, kWrapRoom, &count);
        // Goes in as the count of wrapped bytes and comes back as the length of the unwrapped key,
        // which the cipher is then given.
        DWORD keyLength = static_cast<DWORD>(count);
        if (!CryptDecrypt(keys.privateKey, 0, TRUE, 0, sessionKey, &keyLength))
            return FailDecryption("CryptDecrypt Err(%X)", body, room);
        const CBlowfish cipher(sessionKey, static_cast<int>(keyLength));
        SecureZeroMemory(sessionKey, sizeof sessionKey);
        // The parsed message has its own hex text, so body can take the decoded bytes and be
        // deciphered in place.
        HexToBytes(message.cipherText.c_str(), reinterpret_cast<BYTE*>(body), room, &count);
        // An empty key, a cut cipher text or a wrong padding all leave nothing readable.
        if (cipher.Decrypt(reinterpret_cast<BYTE*>(body), reinterpret_cast<BYTE*>(body), count,
                           kBlowfishOptions) == 0) {
            // CBlowfish reports failure by its return value alone; the code is set for the text
            // that FailDecryption writes.
            SetLastError(NTE_BAD_DATA);
            return FailDecryption("CryptDecrypt Err(%X)", body, room);
        }
    } else {
        std::vector<BYTE> blob(kWrapRoom);
        // Rebuilds the head that WrapRc2Text left out: the header names the session key's
        // algorithm, and the algorithm that wrapped it follows. CryptImportKey needs both in front
        // of the key bytes.
        const BLOBHEADER header = {SIMPLEBLOB, CUR_BLOB_VERSION, 0, CALG_RC2};
        const ALG_ID wrapping = CALG_RSA_KEYX;
        std::memcpy(blob.data(), &header, sizeof header);
        std::memcpy(blob.data() + sizeof header, &wrapping, sizeof wrapping);
        HexToBytesReversed(message.wrappedKey.c_str(), blob.data() + kSimpleBlobHead,
                           static_cast<int>(kWrapRoom - kSimpleBlobHead), &count);
        ScopedKey sessionKey;
        if (!CryptImportKey(keys.provider, blob.data(), kSimpleBlobHead + count, keys.privateKey, 0,
                            &sessionKey.key))
            return FailDecryption("CryptImportKey Err(%X)", body, room);
        HexToBytes(message.cipherText.c_str(), reinterpret_cast<BYTE*>(body), room, &count);
        DWORD length = static_cast<DWORD>(count);
        if (!CryptDecrypt(sessionKey.key, 0, TRUE, 0, reinterpret_cast<BYTE*>(body), &length))
            return FailDecryption("CryptDecrypt Err(%X)", body, room);
        // When the plain text fills the whole room, its last byte gives way to the NUL.
        body[length < static_cast<DWORD>(room) ? length : room - 1] = '\0';
    }
    // PlainTextForCipher took the CRs out on the sending side; here each LF gets one back. Passing
    // body twice works because this form copies its source first.
    if ((message.mode & (kCapabilityBlowfish | kCapabilityRc2)) != 0) ExpandLineFeeds(body, body, room);
    return TRUE;
}

ReadableMessage::ReadableMessage(const MsgPacket& packet, const CSettings* settings) : m_packet(packet)
{
    if ((packet.command & kOptionEncrypted) == 0) return;
    // Deciphering writes over the body, so it runs on a copy and the received packet stays as it
    // came. Without settings nothing is tried and the message counts as unreadable.
    m_deciphered = std::make_unique<MsgPacket>(packet);
    DWORD mode = 0;
    m_readable = settings != nullptr &&
                 DecryptMessageText(*settings, m_deciphered->data, sizeof m_deciphered->data, &mode);
}
