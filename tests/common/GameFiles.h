// SPDX-License-Identifier: Zlib
#pragma once
// The game's pictures, made by code: a background whose every pixel tells its row and column
// apart, a 64 x 48 ship without black pixels, and every other sprite all black, so that the
// pages tests compare show the background and the ship alone; and what else may take their
// names.

#include <string>

#include "tools/pictures/Pictures.h"

namespace zenk::testing {

// 640 x 480: colour changes along both axes, in steps coarse enough to survive JPEG and the
// 8-bit palette.
[[nodiscard]] pictures::RgbImage BackgroundPicture(int width = 640, int height = 480);
// 64 x 48, no pixel black, a black (transparent) hole in the middle.
[[nodiscard]] pictures::RgbImage ShipPicture();

// 32 x 32 and all black: a sprite that draws nothing.
[[nodiscard]] pictures::RgbImage UnseenSpritePicture();

// Writes every picture of kGamePictures into `folder`.
void WriteGameFiles(const std::string& folder);

// What a data file's path may name instead of a regular file.
enum class SpecialFile {
    Fifo,        // a named pipe that no one writes to
    Directory,   // an empty folder
    ZeroDevice,  // a symbolic link to /dev/zero
    NullDevice,  // a symbolic link to /dev/null
};

// Puts `kind` at `path` in place of whatever file was there.
void PutSpecialFile(const std::string& path, SpecialFile kind);

}  // namespace zenk::testing
