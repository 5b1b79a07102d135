#pragma once
// The cryptographic provider the engine's key code calls: RSA key pairs in named key containers, RSA
// PKCS#1 v1.5 key wrapping, RC2 session keys and random bytes, over OpenSSL. Blobs keep the provider's
// layouts and its byte order (numbers least significant byte first), because they reach the wire and
// the settings; conversion to OpenSSL's order happens only inside this layer.
//
// Key containers are files under $XDG_CONFIG_HOME/tovik/keys/ (0600), their key pairs protected with
// the per-user secret (data_protection.h). Failures return FALSE and leave the provider's error code
// (NTE_..., ERROR_...) for GetLastError.
#include "platform/win_errors.h"
#include "platform/win_types.h"

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little, "the blob structures are little-endian");

using HCRYPTPROV = std::uintptr_t;
using HCRYPTKEY = std::uintptr_t;
using HCRYPTHASH = std::uintptr_t;
using ALG_ID = unsigned int;

// Provider names; each fixes its default key lengths (RSA 512 and RC2 40 bits, or RSA 1024 and RC2
// 128 bits).
inline constexpr char MS_DEF_PROV_A[] = "Microsoft Base Cryptographic Provider v1.0";
inline constexpr char MS_ENHANCED_PROV_A[] = "Microsoft Enhanced Cryptographic Provider v1.0";
constexpr DWORD PROV_RSA_FULL = 1;

// CryptAcquireContextA flags.
constexpr DWORD CRYPT_NEWKEYSET = 0x8;
constexpr DWORD CRYPT_DELETEKEYSET = 0x10;
constexpr DWORD CRYPT_MACHINE_KEYSET = 0x20;

// Key flags, key specs and algorithms.
constexpr DWORD CRYPT_EXPORTABLE = 0x1;
constexpr DWORD AT_KEYEXCHANGE = 1;
constexpr DWORD AT_SIGNATURE = 2;
constexpr ALG_ID CALG_RSA_KEYX = 0xA400;
constexpr ALG_ID CALG_RC2 = 0x6602;

// Blob types and the blob version.
constexpr BYTE SIMPLEBLOB = 0x1;
constexpr BYTE PUBLICKEYBLOB = 0x6;
constexpr BYTE PRIVATEKEYBLOB = 0x7;
constexpr BYTE CUR_BLOB_VERSION = 2;

// The magic numbers of RSAPUBKEY: "RSA1" (public key) and "RSA2" (key pair) as little-endian words.
constexpr DWORD kRsaPublicMagic = 0x31415352;
constexpr DWORD kRsaPrivateMagic = 0x32415352;

// RSA moduli this provider accepts, in bits. A peer's longer key could not travel in one datagram.
constexpr DWORD kMinRsaBits = 384;
constexpr DWORD kMaxRsaBits = 1024;

// Error codes left for GetLastError.
constexpr DWORD NTE_BAD_UID = 0x80090001;
constexpr DWORD NTE_BAD_HASH = 0x80090002;
constexpr DWORD NTE_BAD_KEY = 0x80090003;
constexpr DWORD NTE_BAD_LEN = 0x80090004;
constexpr DWORD NTE_BAD_DATA = 0x80090005;
constexpr DWORD NTE_BAD_VER = 0x80090007;
constexpr DWORD NTE_BAD_ALGID = 0x80090008;
constexpr DWORD NTE_BAD_FLAGS = 0x80090009;
constexpr DWORD NTE_BAD_TYPE = 0x8009000A;
constexpr DWORD NTE_BAD_KEY_STATE = 0x8009000B;
constexpr DWORD NTE_NO_KEY = 0x8009000D;
constexpr DWORD NTE_EXISTS = 0x8009000F;
constexpr DWORD NTE_BAD_PROV_TYPE = 0x80090014;
constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
constexpr DWORD NTE_KEYSET_NOT_DEF = 0x80090019;
constexpr DWORD NTE_FAIL = 0x80090020;

// The head of every key blob (also called PUBLICKEYSTRUC).
struct BLOBHEADER {
    BYTE bType;
    BYTE bVersion;
    WORD reserved;
    ALG_ID aiKeyAlg;
};
using PUBLICKEYSTRUC = BLOBHEADER;

// Follows the blob header of PUBLICKEYBLOB and PRIVATEKEYBLOB; the modulus follows it.
struct RSAPUBKEY {
    DWORD magic;
    DWORD bitlen;
    DWORD pubexp;
};
static_assert(sizeof(BLOBHEADER) == 8 && sizeof(RSAPUBKEY) == 12);

// Opens, creates (CRYPT_NEWKEYSET) or deletes (CRYPT_DELETEKEYSET) the named container in the user's
// or the machine's (CRYPT_MACHINE_KEYSET) scope; a null provider name is the base provider.
BOOL CryptAcquireContextA(HCRYPTPROV* provider, const char* container, const char* providerName,
                          DWORD providerType, DWORD flags);
BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags);

// CALG_RSA_KEYX or AT_KEYEXCHANGE makes the container's exchange key pair (length in the upper 16
// bits of flags, 0 for the provider's default); CALG_RC2 makes a session key of the default length.
BOOL CryptGenKey(HCRYPTPROV provider, ALG_ID algorithm, DWORD flags, HCRYPTKEY* key);
// The container's exchange key pair; NTE_NO_KEY when it has none.
BOOL CryptGetUserKey(HCRYPTPROV provider, DWORD keySpec, HCRYPTKEY* key);
BOOL CryptDestroyKey(HCRYPTKEY key);

// PUBLICKEYBLOB of an RSA key, PRIVATEKEYBLOB of an exportable key pair (no wrapping key), SIMPLEBLOB of
// an exportable session key wrapped with an RSA key. A null data asks for the length.
BOOL CryptExportKey(HCRYPTKEY key, HCRYPTKEY wrappingKey, DWORD blobType, DWORD flags, BYTE* data,
                    DWORD* length);
// A PRIVATEKEYBLOB becomes the container's exchange key pair; a SIMPLEBLOB is unwrapped with the key
// pair given as unwrappingKey.
BOOL CryptImportKey(HCRYPTPROV provider, const BYTE* data, DWORD length, HCRYPTKEY unwrappingKey, DWORD flags,
                    HCRYPTKEY* key);

// Whole messages only (final TRUE), in place. RSA: at most modulus - 11 bytes in, the cipher text
// least significant byte first out. RC2: CBC with a zero vector and PKCS#5 padding. A null data asks
// for the length; a room too small gives ERROR_MORE_DATA with the needed length.
BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length,
                  DWORD room);
// Refuses (NTE_BAD_DATA) cipher texts of the wrong length and bad padding, leaving data unchanged.
BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE* data, DWORD* length);

BOOL CryptGenRandom(HCRYPTPROV provider, DWORD length, BYTE* buffer);

// Clears memory that held a key, in a way the compiler cannot leave out.
void SecureZeroMemory(void* memory, std::size_t length);
