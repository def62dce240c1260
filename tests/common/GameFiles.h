// SPDX-License-Identifier: Zlib
#pragma once
// The game's pictures, made by code: a background whose every pixel tells its row and column
// apart, a 64 x 48 ship without black pixels, and every other sprite all black, so that the
// pages tests compare show the background and the ship alone; and what else may take their
// names.

#include <cstdint>
#include <string>
#include <utility>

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

// What a data file's path may name instead of a regular file, as the system has them.
enum class SpecialFile {
#ifdef _WIN32
    Directory,   // an empty folder
    LockedFile,  // a file that another handle holds open without sharing it
#else
    Fifo,        // a named pipe that no one writes to
    Directory,   // an empty folder
    ZeroDevice,  // a symbolic link to /dev/zero
    NullDevice,  // a symbolic link to /dev/null
#endif
};
#ifdef _WIN32
inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::Directory, SpecialFile::LockedFile};
inline constexpr const char* kSpecialFileNames[] = {"Directory", "LockedFile"};
#else
inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::Fifo, SpecialFile::Directory,
                                                SpecialFile::ZeroDevice, SpecialFile::NullDevice};
inline constexpr const char* kSpecialFileNames[] = {"Fifo", "Directory", "ZeroDevice",
                                                    "NullDevice"};
#endif

// What keeps a special file what it is while it lives: the lock's handle, where there is one.
class SpecialFileHold {
public:
    SpecialFileHold() = default;
    explicit SpecialFileHold(std::intptr_t handle) : handle_(handle) {}
    ~SpecialFileHold();
    SpecialFileHold(SpecialFileHold&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    SpecialFileHold& operator=(SpecialFileHold&&) = delete;
    SpecialFileHold(const SpecialFileHold&) = delete;

private:
    std::intptr_t handle_ = -1;
};

// Puts `kind` at `path` in place of whatever file was there.
[[nodiscard]] SpecialFileHold PutSpecialFile(const std::string& path, SpecialFile kind);

#ifdef _WIN32
// The named pipe kNamedPipe, served while the hold lives and never written to.
inline constexpr char kNamedPipe[] = R"(\\.\pipe\zenk-test)";
[[nodiscard]] SpecialFileHold ServeNamedPipe();
#endif

}  // namespace zenk::testing
