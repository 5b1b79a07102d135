#pragma once
// Buddies' own pictures kept in "UserHeadPhoto" of the data folder: "<digit><identity><8 hex>.bmp",
// digit 0 the head picture, 1 the personal picture, the hex digits the picture's advertised byte count
// (its id). One file per digit and identity: storing a new one removes the others.
#include "platform/win_types.h"

#include <cstddef>
#include <string>

enum HeadPhotoDigit { kHeadPictureDigit = 0, kPersonalPictureDigit = 1 };

// "<work folder>/tovik/UserHeadPhoto".
std::string HeadPhotoFolder(const std::string& workFolder);

// The identity text trimmed on the right when it can name a file: exactly 12 letters or digits (a MAC
// text or "%03d%03d%03d%03d"); "" otherwise. A peer sends it, so nothing else may reach a path.
std::string HeadPhotoKey(const std::string& identity);

// Writes the restored .bmp file image for purpose 1 (head) or 2 (personal) of the identity under the
// byte count, after removing that identity's older files of the same digit. FALSE for no data, a zero
// count, an unusable identity or a folder or file that cannot be made.
BOOL StoreHeadPhoto(const std::string& workFolder, const BYTE* data, std::size_t size, int purpose,
                    const std::string& identity, DWORD byteCount);

// The first file of that digit and identity with a 21-character title: its id (the title's last 8
// hex digits) and, when path is given, its path; 0 when there is none.
DWORD FindHeadPhotoFile(const std::string& workFolder, int digit, const std::string& identity, std::string* path);
