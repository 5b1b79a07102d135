// Public-key requests and answers between messengers, and deciphering a received body.
#include "common/hex_text.h"
#include "common/key_set.h"
#include "common/settings.h"
#include "common/string_helpers.h"
#include "net/chat_endpoint.h"
#include "net/engine/msg_engine_class.h"
#include "net/engine/send_job_wnd.h"
#include "net/message_cipher.h"
#include "net/message_commands.h"
#include "net/msg_manager.h"
#include "platform/key_fingerprint.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace {

// A peer's modulus travels in a buffer of this many bytes; the provider takes at most 1024 bits of it.
constexpr int kModulusRoom = 1024;

}  // namespace

// Answers a peer's key request, whose body is its capability in hex. The answer reads capability,
// colon, exponent, hyphen, modulus, all in hex; OnAnsPubKey splits at the same signs. With no
// capability in common nothing is sent.
void CMsgEngine::OnGetPubKey(const MsgPacket* packet)
{
    if (m_pSettings == nullptr || m_pMsgManager == nullptr) return;
    const DWORD request = static_cast<DWORD>(std::strtoul(packet->data, nullptr, 16));
    const DWORD own = OwnKeyCapability(*m_pSettings);
    if ((request & own) == 0) return;
    // The 1024-bit key is chosen only when both sides have that capability; any other common bit
    // leads to the base key.
    const KeySet& keys =
        (request & own & kCapabilityRsa1024) != 0 ? m_pSettings->enhancedKeys : m_pSettings->baseKeys;
    const std::vector<BYTE>& modulus = keys.publicKey.modulus;
    char head[32];
    std::snprintf(head, sizeof head, "%X:%X-", static_cast<unsigned>(own),
                  static_cast<unsigned>(keys.publicKey.exponent));
    std::string body(head);
    // Two digits per byte and a terminator: a modulus of 128 bytes needs 257 characters.
    std::string digits(2 * modulus.size() + 1, '\0');
    BytesToHexReversed(modulus.data(), static_cast<int>(modulus.size()), digits.data());
    // Appending through c_str() stops at the terminator, so no null character gets into the body.
    body += digits.c_str();
    m_pMsgManager->SendTo(packet, kCommandAnsPubKey, body.c_str(), nullptr, 0, 0);
}

// Takes a peer's key apart, keeps its fingerprint and hands the key to the sends that may be
// waiting for it. Each part is looked for only if the one before was found, so a body cut short
// ends the work before anything is kept.
void CMsgEngine::OnAnsPubKey(const MsgPacket* packet)
{
    if (m_pSettings == nullptr) return;
    std::string text(packet->data);
    char* context = nullptr;
    const char* capability = TokenizeString(text.data(), ':', &context);
    const char* exponent = capability != nullptr ? TokenizeString(nullptr, '-', &context) : nullptr;
    const char* modulusText = exponent != nullptr ? TokenizeString(nullptr, ':', &context) : nullptr;
    if (modulusText == nullptr) return;
    BYTE modulus[kModulusRoom] = {};
    int length = 0;
    HexToBytesReversed(modulusText, modulus, kModulusRoom, &length);
    // A key longer than the provider takes is refused here, before anyone keeps it.
    if (length <= 0 || static_cast<DWORD>(length) > kMaxRsaBits / 8) return;
    const DWORD capabilityValue = static_cast<DWORD>(std::strtoul(capability, nullptr, 16));
    const DWORD exponentValue = static_cast<DWORD>(std::strtoul(exponent, nullptr, 16));
    // This comes before the test for own keys, so the fingerprint is kept even when the program
    // itself cannot encrypt.
    KeepPeerKey(*packet, KeyFingerprint(std::span<const BYTE>(modulus, static_cast<std::size_t>(length)), exponentValue));
    // Without a key pair of its own the program sends nothing encrypted: no send waits for the key.
    if (!m_pSettings->baseKeys.IsUsable() && !m_pSettings->enhancedKeys.IsUsable()) return;

    Port().AnyChatWindow([&](ChatEndpoint& chat) {
        return chat.SendPasses().OnRecipientPublicKey(packet, modulus, length, exponentValue,
                                                      capabilityValue);
    });
    // Send jobs are asked from the tail backwards, and the first one that returns true ends the
    // search.
    for (ListNode* node = m_sendJobs.GetTail(); node != nullptr; node = m_sendJobs.GetPrev(node)) {
        if (static_cast<CSendJobWnd*>(node)->OnRecipientPublicKey(packet, modulus, length, exponentValue,
                                                                  capabilityValue))
            break;
    }
}

// Deciphers in place within the given room, using the keys in the settings. The mode that the call
// reports is not passed on; callers learn only whether it worked.
BOOL CMsgEngine::DecryptMessage(char* body, int room)
{
    if (m_pSettings == nullptr) return FALSE;
    DWORD mode = 0;
    return DecryptMessageText(*m_pSettings, body, room, &mode);
}
