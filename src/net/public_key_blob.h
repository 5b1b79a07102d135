#pragma once
// The public key of an RSA exchange key pair as the cryptographic provider imports it.
#include "platform/win_types.h"

// Writes a PUBLICKEYBLOB (blob header, "RSA1", bit length 8 * modulusLength, exponent, modulus) into
// blob and returns its length, modulusLength + 20. A blob that does not fit room is not written and
// the length returned is 0, so that importing it fails without reading the buffer.
DWORD BuildPublicKeyBlob(const BYTE* modulus, DWORD modulusLength, DWORD exponent, BYTE* blob, DWORD room);
