// The welcome picture the program shows when it starts without a movie: drawn by the build
// (the kelvo-make-welcome tool) and installed beside the program as "welcome.jpg".
#pragma once

#include <QImage>

namespace kelvo {

// Width and height of the picture, the size of an NTSC DV frame.
inline constexpr int kWelcomeWidth = 720;
inline constexpr int kWelcomeHeight = 480;

// Draws the picture. Needs a QGuiApplication (for the fonts).
QImage drawWelcomePicture();

}  // namespace kelvo
