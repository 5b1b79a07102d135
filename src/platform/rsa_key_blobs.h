#pragma once
// RSA keys of the cryptographic provider: OpenSSL keys made from and written to PUBLICKEYBLOB and
// PRIVATEKEYBLOB layouts (blob header, RSAPUBKEY, then the numbers least significant byte first).
#include "platform/win_types.h"

#include <memory>
#include <openssl/evp.h>
#include <span>
#include <vector>

struct EvpKeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using RsaKey = std::unique_ptr<EVP_PKEY, EvpKeyDeleter>;

// A new key pair of the given modulus length, public exponent 65537.
RsaKey GenerateRsaKey(DWORD bits);

// Reads a whole PUBLICKEYBLOB or PRIVATEKEYBLOB of an exchange key. Refuses, with the provider's error
// code in error, a blob of another type, version, algorithm or magic, a length that is not exactly the
// layout's, and a modulus outside kMinRsaBits to kMaxRsaBits or shorter than its stated length.
RsaKey ReadRsaKeyBlob(std::span<const BYTE> blob, DWORD& error);

// Writes the key as PUBLICKEYBLOB or (for a key pair) PRIVATEKEYBLOB.
bool WriteRsaKeyBlob(EVP_PKEY* key, BYTE blobType, std::vector<BYTE>& blob);

bool HasPrivateKey(EVP_PKEY* key);
// The modulus length in bytes.
DWORD RsaModulusBytes(EVP_PKEY* key);
