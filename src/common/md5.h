#pragma once
// MD5 message digest (RFC 1321), used for the hex digest offered to plug-ins.
#include "platform/win_types.h"

#include <string>

struct Md5Context {
    DWORD state[4];   // chaining values A, B, C, D
    DWORD count[2];   // message length in bits, low word first
    BYTE buffer[64];  // input not yet transformed
};

class CMd5 {
public:
    virtual ~CMd5() = default;

    void Init(Md5Context* context);
    void Update(Md5Context* context, const BYTE* data, unsigned int length);
    // Writes the 16-byte digest and wipes the context.
    void Final(BYTE digest[16], Md5Context* context);
    // The digest of the text's bytes as 32 lower-case hex digits. Returned by value, so callers
    // need not copy it out of a shared buffer before the next call.
    std::string HexDigest(const char* text);

private:
    static void Transform(DWORD state[4], const BYTE block[64]);
};
