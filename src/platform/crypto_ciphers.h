#pragma once
// The two ciphers of the cryptographic provider: RSA with PKCS#1 v1.5 padding, whose cipher text the
// provider keeps least significant byte first, and RC2 in CBC mode with a zero vector and PKCS#5
// padding (OpenSSL's legacy provider).
#include "platform/win_types.h"

#include <openssl/evp.h>
#include <span>
#include <vector>

// cipherText gets exactly the modulus length, least significant byte first.
bool RsaEncryptPkcs1(EVP_PKEY* key, std::span<const BYTE> plain, std::vector<BYTE>& cipherText);
// cipherText must be exactly the modulus length; false for a wrong length or a bad padding.
bool RsaDecryptPkcs1(EVP_PKEY* key, std::span<const BYTE> cipherText, std::vector<BYTE>& plain);

// RC2 over the key material (1 to 128 bytes) with the given effective key length in bits. Decrypting
// refuses input that is empty or not whole 8-byte blocks, and a bad padding.
bool Rc2Cbc(bool encrypt, std::span<const BYTE> keyMaterial, DWORD effectiveBits, std::span<const BYTE> input,
            std::vector<BYTE>& output);

constexpr DWORD kRc2BlockSize = 8;
