#pragma once
// The Blowfish block cipher with whole-buffer ECB/CBC encryption and optional PKCS#5 padding.
#include "platform/win_types.h"

class CBlowfish {
public:
    // Buffer options of Encrypt and Decrypt.
    static constexpr int kOptionCbc = 0x02;
    static constexpr int kOptionPkcs5Padding = 0x20;

    // Runs the key schedule. A null key or a length below 1 gives a cipher that is not valid: its
    // Encrypt and Decrypt refuse every buffer with 0.
    CBlowfish(const BYTE* key, int keyLength);

    BOOL IsValid() const { return m_valid; }

    void EncryptBlock(DWORD* left, DWORD* right) const;
    void DecryptBlock(DWORD* left, DWORD* right) const;

    // The length Encrypt produces for length bytes; 0 when that would not fit 32 bits.
    static DWORD GetPaddedLength(DWORD length, int options);

    // Input and output may be the same buffer; the output must hold GetPaddedLength bytes.
    // The vector's bytes are those of left then right, each little-endian. Returns the enciphered
    // length, 0 for nothing to encipher or an invalid cipher.
    DWORD Encrypt(const BYTE* input, BYTE* output, DWORD length, int options, DWORD vectorLeft = 0,
                  DWORD vectorRight = 0) const;

    // Returns the plain length, or 0 when the input is empty, not whole blocks, or its padding is
    // wrong. With padding a NUL is written where the padding began. Never writes past length bytes.
    DWORD Decrypt(const BYTE* input, BYTE* output, DWORD length, int options, DWORD vectorLeft = 0,
                  DWORD vectorRight = 0) const;

private:
    DWORD RoundFunction(DWORD x) const;
    void RunKeySchedule(const BYTE* key, int keyLength);

    DWORD m_p[18];
    DWORD m_s[4][256];
    bool m_valid = false;
};
