// SPDX-License-Identifier: Zlib
#include "tests/common/GameFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "game/DataFiles.h"
#include "platform/Files.h"
#include "tools/pictures/BmpWriter.h"
#include "tools/pictures/JpegWriter.h"

namespace zenk::testing {

// Each channel takes one of six levels, 0 to 255 in steps of 51. Pixel (40, 100) gets 100 / 16 % 6
// = 0, so 0; 40 / 16 = 2, so 102; and 100 / 96 = 1, so 51. The third channel steps every 96 rows,
// just as the first wraps, so bands repeat only after 576 rows.
pictures::RgbImage BackgroundPicture(int width, int height) {
    pictures::RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>((y / 16) % 6 * 51);
            p[1] = static_cast<std::uint8_t>((x / 16) % 6 * 51);
            p[2] = static_cast<std::uint8_t>((y / 96) % 6 * 51);
        }
    }
    return image;
}

pictures::RgbImage ShipPicture() {
    pictures::RgbImage image(64, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            // An 8 x 8 hole in the centre, columns 28 to 35 and rows 20 to 27. Its colour (0, 0,
            // 0) occurs nowhere else, as the other pixels have 255 in two channels. The middle
            // channel peaks at 63 * 4 = 252 and fits a byte.
            const bool hole = x >= 28 && x < 36 && y >= 20 && y < 28;
            std::uint8_t* p = image.At(x, y);
            p[0] = hole ? 0 : 255;
            p[1] = hole ? 0 : static_cast<std::uint8_t>(x * 4);
            p[2] = hole ? 0 : 255;
        }
    }
    return image;
}

pictures::RgbImage UnseenSpritePicture() { return pictures::RgbImage(32, 32); }

void WriteGameFiles(const std::string& folder) {
    for (const GamePicture& picture : kGamePictures) {
        const std::string path = folder + "/" + picture.file;
        // Kind is tested before name, so a background is always written as JPEG. The string_view
        // compares characters, not addresses.
        if (picture.kind == PictureKind::Background)
            WriteFileBytes(path, pictures::EncodeJpeg(BackgroundPicture(), {.quality = 95}));
        else if (std::string_view(picture.file) == kShipFile)
            WriteFileBytes(path, pictures::EncodeBmp24(ShipPicture()));
        else
            WriteFileBytes(path, pictures::EncodeBmp24(UnseenSpritePicture()));
    }
}

#ifdef _WIN32
SpecialFileHold::~SpecialFileHold() {
    // -1 is INVALID_HANDLE_VALUE, which no open handle equals.
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

SpecialFileHold PutSpecialFile(const std::string& path, SpecialFile kind) {
    // A missing path is no error here, but a folder that still has entries makes this throw.
    std::filesystem::remove(path);
    switch (kind) {
        case SpecialFile::Directory:
            std::filesystem::create_directory(path);
            return {};
        case SpecialFile::LockedFile: {
            WriteFileBytes(path, {'B', 'M'});
            // Share mode 0 makes other opens fail until the handle closes, so the file is written
            // first and the caller must keep the returned hold.
            const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot lock " + path);
            return SpecialFileHold(reinterpret_cast<std::intptr_t>(file));
        }
    }
    return {};
}

SpecialFileHold ServeNamedPipe() {
    // The pipe's name exists only while this handle is open, so the hold must outlive its use.
    const HANDLE pipe =
        CreateNamedPipeA(kNamedPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot serve a pipe");
    return SpecialFileHold(reinterpret_cast<std::intptr_t>(pipe));
}
#else
SpecialFileHold::~SpecialFileHold() = default;

SpecialFileHold PutSpecialFile(const std::string& path, SpecialFile kind) {
    std::filesystem::remove(path);
    switch (kind) {
        case SpecialFile::Fifo:
            // Opening a FIFO for reading normally blocks until a writer opens it.
            if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path);
            break;
        case SpecialFile::Directory:
            std::filesystem::create_directory(path);
            break;
        case SpecialFile::ZeroDevice:
            // A link needs no privilege, unlike a device node, and deleting it leaves the device
            // alone. Reads from /dev/zero never reach an end; /dev/null ends at once.
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case SpecialFile::NullDevice:
            std::filesystem::create_symlink("/dev/null", path);
            break;
    }
    return {};
}
#endif

}  // namespace zenk::testing
