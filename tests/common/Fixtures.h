// SPDX-License-Identifier: Zlib
#pragma once
// Shared test fixtures: a headless host, a display in the game's mode, and surfaces to draw on.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/DirectDraw.h"
#include "display/Ref.h"
#include "host/headless/HeadlessHost.h"

namespace zenk::testing {

// A headless host that lives for the test.
class HostTest : public ::testing::Test {
protected:
    HeadlessHost host;
};

// A headless host with a window and a display object in 640 x 480 x 8 exclusive mode.
class DisplayTest : public HostTest {
protected:
    void SetUp() override;

    // An off-screen surface of the given size, every pixel `fill`; the fixture holds it until
    // the test ends.
    IDirectDrawSurface* MakeSurface(std::int32_t width, std::int32_t height, std::uint8_t fill = 0);

    Ref<IDirectDraw> directDraw;
    WindowHandle window = 0;

private:
    std::vector<Ref<IDirectDrawSurface>> surfaces_;  // released before the display
};

// Sets every pixel of the surface to `value`.
void Fill(IDirectDrawSurface& surface, std::uint8_t value);
// The pixel at (x, y).
[[nodiscard]] std::uint8_t PixelAt(const IDirectDrawSurface& surface, std::int32_t x,
                                   std::int32_t y);

// The system's words for a path that names no file, and for one whose folder is not there.
[[nodiscard]] std::string MissingFileCause();
[[nodiscard]] std::string MissingFolderCause();
// The start of an absolute path in the test's temporary directory.
#ifdef _WIN32
inline constexpr char kTempRoot[] = "C:/";
#else
inline constexpr char kTempRoot[] = "/";
#endif

// A fresh folder under the test's temporary directory, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const std::string& Path() const { return path_; }
    // Path() + "/" + name.
    [[nodiscard]] std::string File(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace zenk::testing
