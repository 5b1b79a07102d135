/*
 * Lays out an RSA public key as the blob CryptoAPI imports. The modulus is copied in the byte
 * order given, and such blobs hold it little-endian. A 128-byte modulus gives a bit length of 1024
 * and 148 bytes in all.
 */
#include "net/public_key_blob.h"

#include "platform/crypto_provider.h"

#include <cstring>

DWORD BuildPublicKeyBlob(const BYTE* modulus, DWORD modulusLength, DWORD exponent, BYTE* blob, DWORD room)
{
    constexpr DWORD kHeadSize = sizeof(PUBLICKEYSTRUC) + sizeof(RSAPUBKEY);
    // The head is tested first so that room - kHeadSize cannot wrap.
    if (modulus == nullptr || modulusLength == 0 || room < kHeadSize || modulusLength > room - kHeadSize)
        return 0;
    const PUBLICKEYSTRUC header{PUBLICKEYBLOB, CUR_BLOB_VERSION, 0, CALG_RSA_KEYX};
    const RSAPUBKEY rsa{kRsaPublicMagic, 8 * modulusLength, exponent};
    std::memcpy(blob, &header, sizeof header);
    std::memcpy(blob + sizeof header, &rsa, sizeof rsa);
    std::memcpy(blob + kHeadSize, modulus, modulusLength);
    return modulusLength + kHeadSize;
}
