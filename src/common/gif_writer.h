#pragma once
// Animated GIF files from pictures of one size: a fixed 6x6x6 colour cube, with pixels of less than
// half opacity transparent, looping for ever.
#include <QImage>

#include <string>
#include <vector>

// The whole file; empty when there are no frames or they differ in size.
std::string EncodeAnimatedGif(const std::vector<QImage>& frames, int delayCentiseconds);
