// SPDX-License-Identifier: Zlib
// Files that declare enormous pictures, and the largest real ones: each loads to the loader's
// error or to a picture, and the load's peak memory, as the kernel counts this process's
// resident pages, stays under its bound: 1 GiB for the largest pictures, 64 MiB for a JPEG that
// only declares a huge size.

#include <gtest/gtest.h>
#include <malloc.h>  // malloc_trim

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "display/Palette.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/SysUtils.h"
#include "sprites/KsSprites.h"
#include "tests/common/Fixtures.h"
#include "tools/pictures/BmpWriter.h"
#include "tools/pictures/JpegWriter.h"

namespace zenk::testing {
namespace {

using pictures::BmpFields;

// 1 GiB: the largest bitmap (8192 x 8192 at 32 bits) holds its file and its picture at once,
// 513 MiB, and a sprite adds its surface (platform/BmpDecoder.h).
constexpr std::int64_t kPeakLimit = std::int64_t{1} << 30;
constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();

// A field of /proc/self/status in bytes, or -1 when it is not there.
std::int64_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::istringstream value(line.substr(field.size() + 1));
        std::int64_t kilobytes = -1;
        value >> kilobytes;
        return kilobytes * 1024;
    }
    return -1;
}

// How far the resident set's high-water mark rose above the resident set during `work`. Where
// the kernel cannot reset the mark, fails the test and returns -1 without doing the work.
std::int64_t PeakGrowth(const std::function<void()>& work) {
    // Free memory that earlier work left resident would hide a load that reuses it.
    malloc_trim(0);
    const std::int64_t before = StatusBytes("VmRSS");
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        if (!clear || before < 0) {
            ADD_FAILURE() << "this kernel cannot reset the peak of the resident set";
            return -1;
        }
    }
    work();
    return StatusBytes("VmHWM") - before;
}

class BoundedMemoryTest : public HostTest {
protected:
    // Writes the file and measures `load` on it.
    std::int64_t PeakOfLoad(const std::vector<std::uint8_t>& bytes,
                            const std::function<void(const std::string&)>& load) {
        const std::string path = dir.File("huge");
        WriteFileBytes(path, bytes);
        return PeakGrowth([&] { load(path); });
    }

    TempDir dir;
};

// ---- bitmaps ----

// A header declaring width x height at `bits`, with a few bytes of pixels after it: the rest
// of the picture is missing from the file.
std::vector<std::uint8_t> DeclaredBmp(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = bits;
    if (bits <= 8)
        for (std::uint32_t i = 0; i < (1u << bits); ++i) f.palette.push_back(i * 0x010101u);
    f.pixels.assign(64, 0x5A);
    return pictures::WriteBmp(f);
}

// A short run-length stream for a picture far larger than the stream: one run, one end of
// line, then the end of the bitmap.
std::vector<std::uint8_t> DeclaredRle8(std::int32_t width, std::int32_t height) {
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bitsPerPixel = 8;
    f.compression = pictures::kBmpRle8;
    f.palette = {0x000000, 0xFFFFFF};
    f.pixels = {200, 1, 0, 0, 10, 1, 0, 1};
    return pictures::WriteBmp(f);
}

struct HugeFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool picture;  // else the loader's error
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend void PrintTo(const HugeFile& file, std::ostream* out) { *out << file.name; }
};

std::vector<HugeFile> HugeBitmaps() {
    std::vector<HugeFile> files;
    for (const std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        const std::string depth = std::to_string(bits) + "Bit";
        auto add = [&](const std::string& what, std::int32_t w, std::int32_t h) {
            files.push_back({what + depth, DeclaredBmp(w, h, bits), false});
        };
        add("Widest", kLargest, 1);
        add("Tallest", 1, kLargest);
        add("TallestTopDown", 1, -kLargest);
        add("MostNegativeHeight", 1, std::numeric_limits<std::int32_t>::min());
        add("Square30000", 30000, 30000);
        add("Square30000TopDown", 30000, -30000);
        add("OneRowBeyond8192Square", 8192, 8193);
        add("OneColumnBeyond8192SquareTopDown", 8193, -8192);
    }
    // The largest pictures accepted, from files of a few bytes: 8192 x 8192 pixels in all.
    files.push_back({"Rle8Declaring32768x2048", DeclaredRle8(32768, 2048), true, 32768, 2048});
    files.push_back({"Largest32BitTopDown", DeclaredBmp(8192, -8192, 32), true, 8192, 8192});
    return files;
}

class HugeBitmapTest : public BoundedMemoryTest, public ::testing::WithParamInterface<HugeFile> {};

TEST_P(HugeBitmapTest, LoadsOrFailsWithinTheBound) {
    const HugeFile& file = GetParam();
    bool loaded = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    const std::int64_t peak = PeakOfLoad(file.bytes, [&](const std::string& path) {
        try {
            TBitmap bitmap;
            bitmap.LoadFromFile(path);
            loaded = true;
            width = bitmap.Width();
            height = bitmap.Height();
        } catch (const EReadError&) {
        } catch (const EInvalidGraphic&) {
        }
    });
    EXPECT_LT(peak, kPeakLimit) << "peak growth " << (peak >> 20) << " MiB";
    ASSERT_EQ(loaded, file.picture);
    if (loaded) {
        EXPECT_EQ(width, file.width);
        EXPECT_EQ(height, file.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Declared, HugeBitmapTest, ::testing::ValuesIn(HugeBitmaps()),
                         [](const auto& info) { return info.param.name; });

// Whole files of the largest sizes, every pixel present: the loader must read each byte, and
// a sprite must get a surface for the picture.
struct LargeBitmap {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bits;  // 24 or 32
    friend void PrintTo(const LargeBitmap& file, std::ostream* out) { *out << file.name; }
};

// A 4 x 4 grid of colour blocks, blue, green and red: each corner has its own colour, and the
// copy into the display's 8 bits meets few colours.
std::array<std::uint8_t, 3> BlockColour(const LargeBitmap& b, std::int64_t x, std::int64_t y) {
    return {0x33, static_cast<std::uint8_t>(y * 4 / b.height * 85),
            static_cast<std::uint8_t>(x * 4 / b.width * 85)};
}

// Rows bottom-up as a writer stores them; the top row, and so the top-right corner, comes last.
void WriteLargeBmp(const std::string& path, const LargeBitmap& b) {
    BmpFields f;
    f.width = b.width;
    f.height = b.height;
    f.bitsPerPixel = b.bits;
    const std::vector<std::uint8_t> header = pictures::WriteBmp(f);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    const std::size_t pixelBytes = b.bits / 8;
    std::vector<char> row((static_cast<std::size_t>(b.width) * pixelBytes + 3) / 4 * 4, 0);
    for (std::int32_t y = b.height - 1; y >= 0; --y) {
        // Blocks change every quarter of the height: the same row serves until then.
        if (y == b.height - 1 || BlockColour(b, 0, y) != BlockColour(b, 0, y + 1))
            for (std::int32_t x = 0; x < b.width; ++x) {
                const auto colour = BlockColour(b, x, y);
                std::copy(colour.begin(), colour.end(), row.begin() + x * pixelBytes);
            }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

class LargeBitmapTest : public DisplayTest, public ::testing::WithParamInterface<LargeBitmap> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        WriteLargeBmp(path, GetParam());
    }

    [[nodiscard]] std::uint8_t CornerIndex(std::int32_t cornerX, std::int32_t cornerY) const {
        const auto colour = BlockColour(GetParam(), cornerX, cornerY);
        return NearestPaletteIndex(colour[2], colour[1], colour[0]);
    }

    TempDir dir;
    std::string path = dir.File("large.bmp");
};

TEST_P(LargeBitmapTest, LoadsWholeIntoABitmap) {
    const LargeBitmap& b = GetParam();
    TBitmap bitmap;
    const std::int64_t peak = PeakGrowth([&] { bitmap.LoadFromFile(path); });
    EXPECT_LT(peak, kPeakLimit) << "peak growth " << (peak >> 20) << " MiB";
    ASSERT_EQ(bitmap.Width(), b.width);
    ASSERT_EQ(bitmap.Height(), b.height);
    for (const std::int32_t y : {0, b.height - 1})
        for (const std::int32_t x : {0, b.width - 1}) {
            const std::uint8_t* pixel = bitmap.ScanLine(y) + std::ptrdiff_t{x} * 4;
            EXPECT_EQ((std::array{pixel[0], pixel[1], pixel[2]}), BlockColour(b, x, y))
                << "at " << x << ", " << y;
        }
}

// Drawn into each corner of the screen in turn, the sprite shows its own corner there.
TEST_P(LargeBitmapTest, LoadsWholeIntoASprite) {
    const LargeBitmap& b = GetParam();
    TKsSprite sprite(directDraw.Get());
    const std::int64_t peak = PeakGrowth([&] { sprite.LoadFromFile(path); });
    EXPECT_LT(peak, kPeakLimit) << "peak growth " << (peak >> 20) << " MiB";
    ASSERT_EQ(sprite.Width(), b.width);
    ASSERT_EQ(sprite.Height(), b.height);
    IDirectDrawSurface* screen = MakeSurface(640, 480, 7);
    ASSERT_NE(screen, nullptr);
    for (const bool right : {false, true})
        for (const bool bottom : {false, true}) {
            sprite.SetX(right ? 640 - b.width : 0);
            sprite.SetY(bottom ? 480 - b.height : 0);
            sprite.Draw(screen);
            EXPECT_EQ(PixelAt(*screen, right ? 639 : 0, bottom ? 479 : 0),
                      CornerIndex(right ? b.width - 1 : 0, bottom ? b.height - 1 : 0))
                << (bottom ? "bottom " : "top ") << (right ? "right" : "left");
        }
}

INSTANTIATE_TEST_SUITE_P(Whole, LargeBitmapTest,
                         ::testing::Values(LargeBitmap{"Ship3100x2100At24Bits", 3100, 2100, 24},
                                           LargeBitmap{"Widest32768x2048At24Bits", 32768, 2048, 24},
                                           LargeBitmap{"Largest8192SquareAt32Bits", 8192, 8192,
                                                       32}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- JPEG ----

// What a JPEG load may hold at most: the library's whole-picture buffers (kMaxJpegLibraryMemory)
// with room for its rows and the kept part.
constexpr std::int64_t kJpegPeakLimit = std::int64_t{1} << 30;
// A JPEG that declares a huge picture and ends early holds a few rows and the kept part.
constexpr std::int64_t kJpegDeclaredPeakLimit = std::int64_t{64} << 20;

// A small picture whose frame header is made to declare width x height; the scan then ends
// long before the picture does. With `fullChroma` every component is sampled 1 x 1 (4:4:4),
// the progressive case that needs the most coefficients.
std::vector<std::uint8_t> DeclaredJpeg(std::uint16_t width, std::uint16_t height, bool progressive,
                                       bool greyscale, bool fullChroma) {
    pictures::RgbImage image(48, 32);
    for (std::size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = static_cast<std::uint8_t>(i * 37);
    std::vector<std::uint8_t> file = pictures::EncodeJpeg(
        image, {.quality = 80, .progressive = progressive, .greyscale = greyscale});
    const std::uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] != 0xFF || file[i + 1] != frame) continue;
        // Marker, length (2), precision (1), height (2), width (2), all big-endian, then the
        // count of components and three bytes each: id, sampling, table.
        file[i + 5] = static_cast<std::uint8_t>(height >> 8);
        file[i + 6] = static_cast<std::uint8_t>(height);
        file[i + 7] = static_cast<std::uint8_t>(width >> 8);
        file[i + 8] = static_cast<std::uint8_t>(width);
        if (fullChroma)
            for (int c = 0; c < file[i + 9]; ++c) file[i + 11 + 3 * c] = 0x11;
        return file;
    }
    ADD_FAILURE() << "the encoder wrote no frame header";
    return file;
}

struct HugeJpeg {
    const char* name;
    std::uint16_t side;
    bool progressive;
    bool greyscale;
    std::int32_t desktopBits;
    bool fullChroma = false;
    bool drawn = false;  // else EJPEG, or either where the side is 65500
    std::int64_t peakLimit = kJpegDeclaredPeakLimit;
    friend void PrintTo(const HugeJpeg& file, std::ostream* out) { *out << file.name; }
};

class HugeJpegTest : public BoundedMemoryTest, public ::testing::WithParamInterface<HugeJpeg> {};

// Whether the decoder gives up or makes the visible corner, it holds no more than the limit.
TEST_P(HugeJpegTest, LoadsAndDrawsOrFailsWithinTheBound) {
    const HugeJpeg& jpeg = GetParam();
    host.SetDesktopBitsPerPixel(jpeg.desktopBits);
    bool declared = false;
    bool drawn = false;
    const std::int64_t peak = PeakOfLoad(
        DeclaredJpeg(jpeg.side, jpeg.side, jpeg.progressive, jpeg.greyscale, jpeg.fullChroma),
        [&](const std::string& path) {
            try {
                TJPEGImage image;
                image.LoadFromFile(path);
                declared = image.Width() == jpeg.side && image.Height() == jpeg.side;
                TBitmap bitmap;
                bitmap.SetSize(640, 480);
                bitmap.Canvas()->Draw(0, 0, image);
                drawn = true;
            } catch (const EJPEG&) {
            }
        });
    EXPECT_TRUE(declared) << "the header is read as it stands";
    if (jpeg.side != 65500) {
        EXPECT_EQ(drawn, jpeg.drawn);
    }
    EXPECT_LT(peak, jpeg.peakLimit) << "peak growth " << (peak >> 20) << " MiB";
}

INSTANTIATE_TEST_SUITE_P(
    Declared, HugeJpegTest,
    ::testing::Values(
        HugeJpeg{"BaselineOnTrueColour", 65500, false, false, 32},
        HugeJpeg{"BaselineOn8Bit", 65500, false, false, 8},
        HugeJpeg{"ProgressiveOnTrueColour", 65500, true, false, 32},
        HugeJpeg{"ProgressiveOn8Bit", 65500, true, false, 8},
        HugeJpeg{"GreyBaseline", 65500, false, true, 32},
        HugeJpeg{"GreyProgressive", 65500, true, true, 8},
        // The largest pictures whose whole-picture buffers the library must hold: they load.
        HugeJpeg{"Progressive444Side8192On8Bit", 8192, true, false, 8, true, true, kJpegPeakLimit},
        HugeJpeg{"BaselineSide8192On8Bit", 8192, false, false, 8, false, true, kJpegPeakLimit},
        // Past them the library's buffers are refused before they are allocated.
        HugeJpeg{"Progressive444Side16384", 16384, true, false, 32, true, false},
        HugeJpeg{"Progressive420Side16384On8Bit", 16384, true, false, 8, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zenk::testing
