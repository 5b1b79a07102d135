#!/usr/bin/env python3
"""RC2 (RFC 2268) written from the RFC, apart from OpenSSL: checks itself against the RFC's vectors and
prints the vector that crypto_provider_test.cpp holds for the provider's default RC2 (a 40-bit key
followed by 11 zero bytes of salt, effective key length 40 bits, CBC, zero vector, PKCS#5 padding)."""

PITABLE = bytes.fromhex(
    "d978f9c419ddb5ed28e9fd794aa0d89dc67e37832b76538e624c6488448bfba2"
    "179a59f587b34f1361456d8d09817d32bd8f40eb86b77b0bf09521225c6b4e82"
    "54d66593ce60b21c7356c014a78cf1dc1275ca1f3bbee4d1423dd430a33cb626"
    "6fbf0eda4669075727f21d9bbc944303f811c7f690ef3ee706c3d52fc8661ed7"
    "08e8eade8052eef784aa72ac354d6a2a961ad2715a1549744b9fd05e0418a4ec"
    "c2e0416e0f51cbcc2491af50a1f47039997c3a8523b8b47afc02365b25559731"
    "2d5dfa98e38a92ae05df2910676cbac9d300e6cfe19ea82c6316013f58e289a9"
    "0d38341bab33ffb0bb480c5fb9b1cd2ec5f3db47e5a59c770aa62068fe7fc1ad")


def expand_key(key, effective_bits):
    t, t8 = len(key), (effective_bits + 7) // 8
    tm = 0xFF % (1 << (8 + effective_bits - 8 * t8))
    l = bytearray(128)
    l[:t] = key
    for i in range(t, 128):
        l[i] = PITABLE[(l[i - 1] + l[i - t]) & 0xFF]
    l[128 - t8] = PITABLE[l[128 - t8] & tm]
    for i in range(127 - t8, -1, -1):
        l[i] = PITABLE[l[i + 1] ^ l[i + t8]]
    return [l[2 * i] | (l[2 * i + 1] << 8) for i in range(64)]


def rol(x, s):
    return ((x << s) | (x >> (16 - s))) & 0xFFFF


def ror(x, s):
    return ((x >> s) | (x << (16 - s))) & 0xFFFF


def encrypt_block(k, block):
    r = [block[2 * i] | (block[2 * i + 1] << 8) for i in range(4)]
    j = 0
    for rnd in range(16):
        for i, s in enumerate((1, 2, 3, 5)):
            r[i] = rol((r[i] + k[j] + (r[i - 1] & r[i - 2]) + (~r[i - 1] & r[i - 3])) & 0xFFFF, s)
            j += 1
        if rnd in (4, 10):
            for i in range(4):
                r[i] = (r[i] + k[r[i - 1] & 63]) & 0xFFFF
    return bytes(b for w in r for b in (w & 0xFF, w >> 8))


def decrypt_block(k, block):
    r = [block[2 * i] | (block[2 * i + 1] << 8) for i in range(4)]
    j = 63
    for rnd in range(15, -1, -1):
        for i, s in reversed(list(enumerate((1, 2, 3, 5)))):
            r[i] = (ror(r[i], s) - k[j] - (r[i - 1] & r[i - 2]) - (~r[i - 1] & r[i - 3])) & 0xFFFF
            j -= 1
        if rnd in (5, 11):
            for i in range(3, -1, -1):
                r[i] = (r[i] - k[r[i - 1] & 63]) & 0xFFFF
    return bytes(b for w in r for b in (w & 0xFF, w >> 8))


def cbc_encrypt(key, effective_bits, plain):
    k = expand_key(key, effective_bits)
    pad = 8 - len(plain) % 8
    data = plain + bytes([pad]) * pad
    out, prev = b"", bytes(8)
    for i in range(0, len(data), 8):
        prev = encrypt_block(k, bytes(a ^ b for a, b in zip(data[i:i + 8], prev)))
        out += prev
    return out


RFC_VECTORS = [
    ("0000000000000000", 63, "0000000000000000", "ebb773f993278eff"),
    ("ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"),
    ("3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"),
    ("88", 64, "0000000000000000", "61a8a244adacccf0"),
    ("88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"),
    ("88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"),
    ("88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"),
    ("88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129, "0000000000000000",
     "5b78d3a43dfff1f1"),
]

if __name__ == "__main__":
    for key, bits, plain, cipher in RFC_VECTORS:
        k = expand_key(bytes.fromhex(key), bits)
        assert encrypt_block(k, bytes.fromhex(plain)).hex() == cipher, key
        assert decrypt_block(k, bytes.fromhex(cipher)).hex() == plain, key
    session_key = bytes.fromhex("0123456789")
    plain = b"The provider's RC2 defaults\0"
    print("key", session_key.hex(), "plain", plain.hex())
    print("cipher", cbc_encrypt(session_key + bytes(11), 40, plain).hex())
