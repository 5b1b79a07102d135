#pragma once
// The user's two pictures as the settings keep them: the picture file's image (a 32 x 32 BMP for the
// head picture; a 130 x 130 BMP, or a GIF file's own bytes, for the personal picture) compressed with
// the program's LZW coding, the form peers receive.
#include "platform/win_types.h"

#include <string>
#include <vector>

enum class PersonalPictureKind { kHead, kPersonal };

// The stored form of the picture in the file; empty when the file is no picture. Other pictures are
// shrunk to fit the kind's square, centred on white.
std::vector<BYTE> StoredPictureOfFile(const std::string& path, PersonalPictureKind kind);
// The picture file's image back from a stored block; empty when it cannot be decoded.
std::vector<BYTE> PictureFileOfStored(const std::vector<BYTE>& stored);
