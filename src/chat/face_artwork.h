#pragma once
// The built-in emoticons drawn for the program: the strip of 99 still images (resource 138, 20 x 20
// each, on white) and the 96 animated faces, which are written out as GIF files when first used.
#include <QImage>

#include <string>

inline constexpr int kFaceImageSize = 20;

// Image index (0 to 98) of the still-face strip on white; a null image for another index.
QImage StillFaceImage(int index);

// The GIF file bytes of animated face index (0 to 95); empty for another index.
std::string AnimatedFaceGif(int index);
