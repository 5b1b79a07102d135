// The multicast group of the group rooms and the cipher of their texts.
#include "common/blowfish.h"
#include "net/msg_manager.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kMaxGroupText = 16384;  // longer input is refused
constexpr int kGroupCipherOptions = CBlowfish::kOptionCbc | CBlowfish::kOptionPkcs5Padding;

}  // namespace

void CMsgManager::JoinGroupAddr()
{
    if (m_joined) return;
    // Set whatever the join call returns: ResetSockets reads this flag to join again on the fresh
    // socket it opens.
    m_joined = TRUE;
    JoinMulticastGroup(m_udpSocket, m_groupAddress, m_localAddress);
}

void CMsgManager::LeaveGroupAddr()
{
    // Cleared so that a later ResetSockets does not rejoin; the leave request goes out even when
    // no join came before.
    m_joined = FALSE;
    LeaveMulticastGroup(m_udpSocket, m_groupAddress, m_localAddress);
}

int CMsgManager::EncryptGroupText(const BYTE* input, int inputLength, BYTE* output, int outputSize,
                                  const BYTE* key, int keyLength)
{
    if (inputLength < 0 || inputLength > kMaxGroupText) return 0;
    if (key == nullptr) {
        key = reinterpret_cast<const BYTE*>(m_macText);
        keyLength = static_cast<int>(std::strlen(m_macText));
    }
    const CBlowfish cipher(key, keyLength);
    // PKCS#5 adds 1 to 8 bytes, so 5 bytes become 8, 8 become 16, and an empty text still yields
    // one block. The output must hold the padded length.
    const int length = static_cast<int>(CBlowfish::GetPaddedLength(inputLength, kGroupCipherOptions));
    if (length > outputSize) return 0;  // never written past the caller's buffer
    const int written = static_cast<int>(cipher.Encrypt(input, output, inputLength, kGroupCipherOptions));
    std::memset(output + written, 0, static_cast<size_t>(outputSize - written));
    return written;
}

int CMsgManager::DecryptGroupText(const BYTE* input, int inputLength, BYTE* output, int outputSize,
                                  const BYTE* key, int keyLength)
{
    if (inputLength <= 0 || inputLength > kMaxGroupText) return 0;
    if (key == nullptr) {
        key = reinterpret_cast<const BYTE*>(m_macText);
        keyLength = static_cast<int>(std::strlen(m_macText));
    }
    const CBlowfish cipher(key, keyLength);
    // Deciphered aside, so that a text longer than the caller's buffer is refused, not written past it.
    std::vector<BYTE> plain(static_cast<size_t>(inputLength));
    const int length =
        static_cast<int>(cipher.Decrypt(input, plain.data(), inputLength, kGroupCipherOptions));
    // Zero stands for a wrong padding as well as for an empty text; output is untouched in both
    // cases.
    if (length == 0 || length > outputSize) return 0;
    std::memcpy(output, plain.data(), static_cast<size_t>(length));
    // A text that fills output exactly gets no terminator, so callers must go by the returned
    // length.
    if (length < outputSize) output[length] = '\0';
    return length;
}
