// SPDX-License-Identifier: Zlib
#include "tests/common/Fixtures.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>

#ifdef _WIN32
#include "host/windows/Wide.h"
#endif

namespace zenk::testing {

// The order matters: the cooperative level needs the window, and the mode is set once exclusive
// access is held. Each ASSERT leaves SetUp at the first failure, and GoogleTest then skips the
// test body.
void DisplayTest::SetUp() {
    window = host.MakeWindow(WindowSettings{});
    ASSERT_EQ(DirectDrawCreate(nullptr, directDraw.Put(), nullptr), DD_OK);
    ASSERT_EQ(directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(directDraw->SetDisplayMode(640, 480, 8), DD_OK);
}

IDirectDrawSurface* DisplayTest::MakeSurface(std::int32_t width, std::int32_t height,
                                             std::uint8_t fill) {
    const DDSURFACEDESC desc =
        OffscreenDesc(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    Ref<IDirectDrawSurface> surface;
    // EXPECT, since ASSERT's bare return does not compile in a function that returns a value; a
    // refused surface gives null.
    EXPECT_EQ(directDraw->CreateSurface(&desc, surface.Put(), nullptr), DD_OK);
    if (!surface) return nullptr;
    Fill(*surface, fill);
    // The caller borrows the pointer. When the vector grows it moves the references, not the
    // surfaces, so pointers handed out earlier stay valid.
    return surfaces_.emplace_back(std::move(surface)).Get();
}

void Fill(IDirectDrawSurface& surface, std::uint8_t value) {
    // Row by row, because the pitch may exceed the width; bytes past the width keep their values.
    for (std::int32_t y = 0; y < surface.Height(); ++y)
        std::memset(surface.Bits() + static_cast<std::ptrdiff_t>(y) * surface.Pitch(), value,
                    static_cast<std::size_t>(surface.Width()));
}

std::uint8_t PixelAt(const IDirectDrawSurface& surface, std::int32_t x, std::int32_t y) {
    // No range check. With a pitch of 640, pixel (3, 2) is byte 2 * 640 + 3 = 1283.
    return surface.Bits()[static_cast<std::ptrdiff_t>(y) * surface.Pitch() + x];
}

#ifdef _WIN32
std::string MissingFileCause() { return SystemMessage(ERROR_FILE_NOT_FOUND); }
std::string MissingFolderCause() { return SystemMessage(ERROR_PATH_NOT_FOUND); }
#else
std::string MissingFileCause() { return std::strerror(ENOENT); }
// POSIX reports ENOENT for a missing folder as well as for a missing file.
std::string MissingFolderCause() { return std::strerror(ENOENT); }
#endif

TempDir::TempDir() {
#ifdef _WIN32
    // No mkdtemp: a folder that another run made first is simply not ours, so try the next name.
    // The path is kept with '/' throughout, as the tests join names onto it.
    std::random_device seed;
    for (;;) {
        const auto folder =
            std::filesystem::temp_directory_path() / ("zenk-" + std::to_string(seed()));
        // False means the folder already existed, so the loop draws another number; other errors
        // throw.
        if (std::filesystem::create_directory(folder)) {
            path_ = folder.generic_string();
            return;
        }
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "zenk-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the X's in place, so pattern then holds the real
    // name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder");
    path_ = pattern;
#endif
}

TempDir::~TempDir() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

}  // namespace zenk::testing
