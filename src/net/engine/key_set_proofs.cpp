/*
 * Tries out a key set by passing a sample of zero bytes through CryptoAPI calls, from enciphering
 * to deciphering. Every call goes through a ProofSteps object, and the calls are chained with &&,
 * so the first failure skips the rest. Leaving the function then runs the destructor, which frees
 * the keys made so far and shows the failed step if a report was asked for.
 */
#include "net/engine/key_set_proofs.h"

#include "common/error_boxes.h"
#include "net/public_key_blob.h"
#include "platform/last_error.h"

namespace {

constexpr DWORD kSampleRoom = 1024;
// RSA with PKCS #1 padding takes at most the modulus length less 11 bytes, 117 for 1024 bits, so a
// directly enciphered sample must be short. The base sample can be longer because RC2 enciphers
// it.
constexpr DWORD kEnhancedSampleLength = 16;
constexpr DWORD kBaseSampleLength = 512;

// Fails a proof: keeps the error code of the failing step while the keys are cleaned up, then reports.
class ProofSteps {
public:
    explicit ProofSteps(bool report) : m_report(report) {}
    // A copy would destroy the same key handles a second time.
    ProofSteps(const ProofSteps&) = delete;
    ProofSteps& operator=(const ProofSteps&) = delete;

    ~ProofSteps()
    {
        for (HCRYPTKEY key : m_keys)
            if (key != 0) CryptDestroyKey(key);
        if (m_failedStep != nullptr && m_report) {
            // Destroying the keys may have changed the thread's last error, so the saved code is
            // put back before the box is shown.
            SetLastError(m_error);
            ShowLastErrorBox(m_failedStep);
        }
    }

    // Checks one step; the key it made, if any, is destroyed when the proof ends.
    bool Check(BOOL ok, const char* step, HCRYPTKEY* madeKey = nullptr)
    {
        // Stored before the result is looked at; a failed step leaves the handle at 0, which the
        // destructor passes over. The array has three places, as many as ProveBaseSet uses, so a
        // further key needs a larger array.
        if (madeKey != nullptr) m_keys[m_keyCount++] = *madeKey;
        if (ok) return true;
        m_error = GetLastError();
        m_failedStep = step;
        return false;
    }

private:
    bool m_report;
    const char* m_failedStep = nullptr;
    DWORD m_error = 0;
    HCRYPTKEY m_keys[3] = {};
    int m_keyCount = 0;
};

// The set's public key imported into its own provider.
BOOL ImportOwnPublicKey(const KeySet& set, HCRYPTKEY* key)
{
    BYTE blob[kSampleRoom] = {};
    const DWORD length =
        BuildPublicKeyBlob(set.publicKey.modulus.data(), static_cast<DWORD>(set.publicKey.modulus.size()),
                           set.publicKey.exponent, blob, sizeof blob);
    return CryptImportKey(set.provider, blob, length, 0, 0, key);
}

}  // namespace

BOOL ProveEnhancedSet(const KeySet& set, bool report)
{
    ProofSteps steps(report);
    HCRYPTKEY publicKey = 0;
    BYTE sample[kSampleRoom] = {};
    DWORD length = kEnhancedSampleLength;
    return steps.Check(ImportOwnPublicKey(set, &publicKey), "CryptImportKey test1024", &publicKey) &&
           steps.Check(CryptEncrypt(publicKey, 0, TRUE, 0, sample, &length, sizeof sample),
                       "CryptEncrypt test1024") &&
           steps.Check(CryptDecrypt(set.privateKey, 0, TRUE, 0, sample, &length), "CryptDecrypt test1024");
}

// The session key is exported under the public key and imported again with the private key.
// Deciphering with the imported copy, not with the original session key, is what brings the key
// pair into the proof. The length goes in as 512 and comes back as 520, since RC2 pads to whole
// blocks of 8 bytes; the deciphering call needs that new length.
BOOL ProveBaseSet(const KeySet& set, bool report)
{
    ProofSteps steps(report);
    HCRYPTKEY publicKey = 0;
    HCRYPTKEY sessionKey = 0;
    HCRYPTKEY importedSessionKey = 0;
    BYTE simpleBlob[kSampleRoom] = {};
    DWORD simpleLength = sizeof simpleBlob;
    BYTE sample[kSampleRoom] = {};
    DWORD length = kBaseSampleLength;
    return steps.Check(ImportOwnPublicKey(set, &publicKey), "CryptImportKey test512", &publicKey) &&
           steps.Check(CryptGenKey(set.provider, CALG_RC2, CRYPT_EXPORTABLE, &sessionKey),
                       "CryptGenKey test512", &sessionKey) &&
           steps.Check(CryptExportKey(sessionKey, publicKey, SIMPLEBLOB, 0, simpleBlob, &simpleLength),
                       "CryptExportKey test512") &&
           steps.Check(CryptEncrypt(sessionKey, 0, TRUE, 0, sample, &length, sizeof sample),
                       "CryptEncrypt test512") &&
           steps.Check(
               CryptImportKey(set.provider, simpleBlob, simpleLength, set.privateKey, 0, &importedSessionKey),
               "CryptImportKey test512", &importedSessionKey) &&
           steps.Check(CryptDecrypt(importedSessionKey, 0, TRUE, 0, sample, &length), "CryptDecrypt test512");
}
