// SPDX-License-Identifier: Zlib
// TJPEGImage: what lands on the canvas for each kind of file and desktop depth, that nothing
// beyond the picture is touched, the errors of missing, empty, bad, cut and huge files with their
// causes, the warning a cut file prints, and the budget on the work of scans.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "display/Palette.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Jpeg.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"
#include "tests/platform/ImageMagick.h"
#include "tools/pictures/BmpWriter.h"
#include "tools/pictures/JpegWriter.h"

namespace zenk::testing {
namespace {

using pictures::EncodeJpeg;
using pictures::JpegInks;
using pictures::JpegOptions;
using pictures::RgbImage;

constexpr std::int32_t kBlock = 32;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The flat colour of block (bx, by) of the Blocks picture: every block differs from its
// neighbours, and few lie on the colour cube's levels.
Rgb BlockColour(std::int32_t bx, std::int32_t by) {
    return {30 + bx * 37 % 200, 30 + by * 53 % 200, 30 + (bx + by) * 29 % 200};
}

int Luminance(const Rgb& c) { return (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000; }

// 32 x 32 flat blocks, so that the inner part of each decodes close to its colour.
RgbImage Blocks(std::int32_t width, std::int32_t height) {
    RgbImage image(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const Rgb c = BlockColour(x / kBlock, y / kBlock);
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
        }
    return image;
}

// Gradients with noise: every pixel differs, so a shifted or badly cut decode shows.
RgbImage Noisy(std::int32_t width, std::int32_t height) {
    RgbImage image(width, height);
    std::uint32_t seed = 12345;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            seed = seed * 1664525 + 1013904223;
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / width + (seed >> 28));
            p[1] = static_cast<std::uint8_t>(y * 255 / height + (seed >> 24 & 15));
            p[2] = static_cast<std::uint8_t>((x + y) % 256 / 2 + (seed >> 20 & 63));
        }
    return image;
}

enum class Quantizer { None, OnePass, TwoPass };

// The whole picture as libjpeg decodes it with its defaults, to RGB or, quantized to 236
// colours with Floyd-Steinberg dithering, to its colour map's colours.
RgbImage ReferenceDecode(const std::vector<std::uint8_t>& file,
                         Quantizer quantizer = Quantizer::None) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE) cinfo.out_color_space = JCS_RGB;
    if (quantizer != Quantizer::None) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = 236;
        cinfo.two_pass_quantize = quantizer == Quantizer::TwoPass ? TRUE : FALSE;
        cinfo.dither_mode = JDITHER_FS;
    }
    jpeg_start_decompress(&cinfo);
    const auto width = static_cast<std::int32_t>(cinfo.output_width);
    RgbImage image(width, static_cast<std::int32_t>(cinfo.output_height));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t* target = image.At(0, static_cast<std::int32_t>(cinfo.output_scanline));
        JSAMPROW into = quantizer == Quantizer::None ? target : row.data();
        jpeg_read_scanlines(&cinfo, &into, 1);
        if (quantizer == Quantizer::None) continue;
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                target[x * 3 + c] = cinfo.colormap[cinfo.out_color_components == 1 ? 0 : c][row[x]];
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

// The offset of the first segment with this marker (its 0xFF byte), walking the segments
// before the scan data; fails the test when there is none.
std::size_t FindSegment(const std::vector<std::uint8_t>& file, std::uint8_t marker) {
    std::size_t at = 2;
    while (at + 4 <= file.size() && file[at] == 0xFF) {
        if (file[at + 1] == marker) return at;
        if (file[at + 1] == 0xDA) break;
        at += 2 + (file[at + 2] << 8 | file[at + 3]);
    }
    ADD_FAILURE() << "no segment 0xFF 0x" << std::hex << int{marker};
    return 0;
}

// Makes the frame header (SOF0 or, for a progressive file, SOF2) declare another size.
void DeclareSize(std::vector<std::uint8_t>& file, std::uint8_t sofMarker, std::uint16_t width,
                 std::uint16_t height) {
    const std::size_t sof = FindSegment(file, sofMarker);
    file[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    file[sof + 6] = static_cast<std::uint8_t>(height);
    file[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    file[sof + 8] = static_cast<std::uint8_t>(width);
}

// A 32-bit colour canvas over its own pixels, every one `fill` at first.
struct BgrxCanvas {
    BgrxCanvas(std::int32_t width, std::int32_t height, std::uint8_t fill = 0xAB)
        : pixels(static_cast<std::size_t>(width) * height * 4, fill),
          dc{pixels.data(), width, height, width * 4, PixelLayout::Bgrx32, nullptr} {}
    [[nodiscard]] Rgb At(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * dc.width + x) * 4;
        return {p[2], p[1], p[0]};
    }
    // The pixel as 0xXXRRGGBB, the spare byte included.
    [[nodiscard]] std::uint32_t Word(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * dc.width + x) * 4;
        return std::uint32_t{p[3]} << 24 | p[2] << 16 | p[1] << 8 | p[0];
    }

    std::vector<std::uint8_t> pixels;
    TDeviceContext dc;
    TCanvas canvas{dc};
};

Rgb PaletteColour(const TBitmap& bitmap, std::int32_t x, std::int32_t y) {
    const std::uint32_t c = DisplayPalette()[bitmap.ScanLine(y)[x]];
    return {static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF),
            static_cast<int>(c & 0xFF)};
}

// The average colour of the 16 x 16 middle of block (bx, by) on the 8-bit canvas.
Rgb BlockAverage(const TBitmap& bitmap, std::int32_t bx, std::int32_t by) {
    Rgb sum;
    for (std::int32_t y = by * kBlock + 8; y < by * kBlock + 24; ++y)
        for (std::int32_t x = bx * kBlock + 8; x < bx * kBlock + 24; ++x) {
            const Rgb c = PaletteColour(bitmap, x, y);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    return {sum.r / 256, sum.g / 256, sum.b / 256};
}

class JpegTest : public HostTest {
protected:
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    TempDir dir;
};

struct LookCase {
    const char* name;
    std::int32_t width, height;
    JpegOptions options;
    std::int32_t desktopBits;
    TJPEGPerformance performance;
    int tolerance;  // per channel, on a block's average
};

// A quantized colour picture maps each of its colours to the nearest palette entry without
// dithering, so it may lie half a cube step from the source, and more where the quantizer
// merged blocks of near colours (this picture has more blocks than it has colours).
const LookCase kLookCases[] = {
    {"exact", 640, 480, {}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"cut", 800, 600, {}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"quarter", 320, 240, {}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"odd", 333, 217, {}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"progressive", 640, 480, {90, true, false}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"speed", 640, 480, {}, 32, TJPEGPerformance::jpBestSpeed, 8},
    {"quantized", 800, 600, {}, 8, TJPEGPerformance::jpBestQuality, 40},
    {"grey", 640, 480, {90, false, true}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"grey8", 320, 240, {90, true, true}, 8, TJPEGPerformance::jpBestQuality, 6},
    {"cmyk", 640, 480, {.inks = JpegInks::Cmyk}, 32, TJPEGPerformance::jpBestQuality, 6},
    {"adobeCmyk",
     333,
     217,
     {.progressive = true, .inks = JpegInks::AdobeCmyk},
     32,
     TJPEGPerformance::jpBestQuality,
     6},
    {"ycck", 800, 600, {.inks = JpegInks::AdobeYcck}, 32, TJPEGPerformance::jpBestSpeed, 8},
    // The library's quantizers take only its RGB: inks stay 24-bit colour, halftoned.
    {"ycck8", 640, 480, {.inks = JpegInks::AdobeYcck}, 8, TJPEGPerformance::jpBestQuality, 6},
};

class JpegLookTest : public JpegTest, public ::testing::WithParamInterface<LookCase> {};

// Each block that lands whole on the 640 x 480 canvas averages to its colour (its luminance,
// greys only, for a greyscale file); the canvas beyond the picture stays white.
TEST_P(JpegLookTest, BlocksKeepTheirColourAndTheRestStaysWhite) {
    const LookCase& c = GetParam();
    host.SetDesktopBitsPerPixel(c.desktopBits);
    TJPEGImage jpeg;
    jpeg.SetPerformance(c.performance);
    jpeg.LoadFromFile(Write("a.jpg", EncodeJpeg(Blocks(c.width, c.height), c.options)));
    EXPECT_EQ(jpeg.Width(), c.width);
    EXPECT_EQ(jpeg.Height(), c.height);
    TBitmap bitmap;
    bitmap.SetSize(640, 480);
    jpeg.Draw(*bitmap.Canvas(), 0, 0);

    const std::int32_t shownWidth = std::min(c.width, 640);
    const std::int32_t shownHeight = std::min(c.height, 480);
    for (std::int32_t by = 0; (by + 1) * kBlock <= shownHeight; ++by)
        for (std::int32_t bx = 0; (bx + 1) * kBlock <= shownWidth; ++bx) {
            Rgb want = BlockColour(bx, by);
            if (c.options.greyscale) want = {Luminance(want), Luminance(want), Luminance(want)};
            const Rgb got = BlockAverage(bitmap, bx, by);
            EXPECT_NEAR(got.r, want.r, c.tolerance) << "block " << bx << "," << by;
            EXPECT_NEAR(got.g, want.g, c.tolerance) << "block " << bx << "," << by;
            EXPECT_NEAR(got.b, want.b, c.tolerance) << "block " << bx << "," << by;
        }
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x) {
            const bool inside = x < shownWidth && y < shownHeight;
            const Rgb p = PaletteColour(bitmap, x, y);
            if (!inside) {
                ASSERT_EQ(bitmap.ScanLine(y)[x], kPaletteWhite) << x << "," << y;
            } else if (c.options.greyscale) {
                ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
            }
        }
}

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Files, JpegLookTest, ::testing::ValuesIn(kLookCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
    const char* name;
    std::int32_t width, height;
    bool progressive;
    std::int32_t x, y;
};

const PlacementCase kPlacements[] = {
    {"whole", 640, 480, false, 0, 0},
    {"cutRightAndBottom", 800, 600, false, 0, 0},
    {"cutOnAllSides", 800, 600, false, -123, -77},
    {"inside", 320, 240, false, 50, 30},
    {"oddSize", 333, 217, false, 7, 5},
    {"progressiveCut", 800, 600, true, -50, 20},
    {"offTheCanvas", 320, 240, false, 700, 10},
    // Far above and left of the canvas: the rows above are skipped, not decoded.
    {"farUpAndLeft", 1500, 2600, false, -1000, -2100},
    {"progressiveFarUpAndLeft", 1500, 2600, true, -1000, -2100},
    {"aboveTheCanvas", 320, 240, false, 10, -240},
};

class JpegPlacementTest : public JpegTest, public ::testing::WithParamInterface<PlacementCase> {};

// Whether the cube index halftones the colour: each channel's level is its value's own or the
// next one up.
bool HalftonesTo(const std::uint8_t* rgb, std::uint8_t index) {
    if (index < kCubeFirst || index >= kCubeFirst + 216) return false;
    const int levels[3] = {(index - kCubeFirst) / 36, (index - kCubeFirst) / 6 % 6,
                           (index - kCubeFirst) % 6};
    for (int channel = 0; channel < 3; ++channel) {
        const int level = levels[channel];
        if (level != rgb[channel] / 51 && level != (rgb[channel] + 50) / 51) return false;
    }
    return true;
}

// On a 32-bit canvas the colours are written as they are: the canvas shows exactly the
// library's own full decode of the part that lands on it, and nothing else is touched. Drawn
// again onto an 8-bit canvas, each of those pixels is halftoned to a neighbouring cube colour.
TEST_P(JpegPlacementTest, CanvasesShowTheLibrarysDecode) {
    const PlacementCase& c = GetParam();
    const std::vector<std::uint8_t> file =
        EncodeJpeg(Noisy(c.width, c.height), {85, c.progressive, false});
    const RgbImage reference = ReferenceDecode(file);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Write("a.jpg", file));
    BgrxCanvas canvas(640, 480);
    jpeg.Draw(canvas.canvas, c.x, c.y);
    TBitmap bitmap;
    bitmap.SetSize(640, 480);
    jpeg.Draw(*bitmap.Canvas(), c.x, c.y);
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x) {
            const std::int32_t px = x - c.x;
            const std::int32_t py = y - c.y;
            if (px < 0 || py < 0 || px >= c.width || py >= c.height) {
                ASSERT_EQ(canvas.Word(x, y), 0xABABABABu) << x << "," << y;
                ASSERT_EQ(bitmap.ScanLine(y)[x], kPaletteWhite) << x << "," << y;
                continue;
            }
            const std::uint8_t* want = reference.At(px, py);
            ASSERT_EQ(canvas.Word(x, y) & 0xFFFFFF,
                      std::uint32_t{want[0]} << 16 | want[1] << 8 | want[2])
                << x << "," << y;
            ASSERT_TRUE(HalftonesTo(want, bitmap.ScanLine(y)[x]))
                << x << "," << y << " index " << int{bitmap.ScanLine(y)[x]};
        }
}

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Placements, JpegPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// A flat colour halftones to one 8 x 8 tile repeated over the canvas, up to the picture's
// ragged right edge, and the tile averages back to the colour.
TEST_F(JpegTest, AFlatColourHalftonesToARepeatedTile) {
    RgbImage flat(333, 217);
    for (std::size_t i = 0; i < flat.rgb.size(); i += 3) {
        flat.rgb[i] = 100;
        flat.rgb[i + 1] = 150;
        flat.rgb[i + 2] = 230;
    }
    const std::vector<std::uint8_t> file = EncodeJpeg(flat);
    const RgbImage reference = ReferenceDecode(file);
    const std::uint8_t* colour = reference.At(0, 0);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Write("flat.jpg", file));
    TBitmap bitmap;
    bitmap.SetSize(640, 480);
    jpeg.Draw(*bitmap.Canvas(), 3, 2);
    for (std::int32_t y = 2; y < 2 + 217; ++y)
        for (std::int32_t x = 3; x < 3 + 333; ++x) {
            const std::uint8_t index = bitmap.ScanLine(y)[x];
            const std::uint8_t left = bitmap.ScanLine(y)[x >= 11 ? x - 8 : x];
            const std::uint8_t above = bitmap.ScanLine(y >= 10 ? y - 8 : y)[x];
            ASSERT_EQ(index, left) << x << "," << y;
            ASSERT_EQ(index, above) << x << "," << y;
        }
    Rgb sum;
    for (std::int32_t y = 8; y < 16; ++y)
        for (std::int32_t x = 8; x < 16; ++x) {
            const Rgb c = PaletteColour(bitmap, x, y);
            sum.r += c.r;
            sum.g += c.g;
            sum.b += c.b;
        }
    EXPECT_NEAR(sum.r / 64.0, colour[0], 1.0);
    EXPECT_NEAR(sum.g / 64.0, colour[1], 1.0);
    EXPECT_NEAR(sum.b / 64.0, colour[2], 1.0);
}

// Whether the canvas shows the top-left of the picture exactly.
::testing::AssertionResult ShowsExactly(const BgrxCanvas& canvas, const RgbImage& picture) {
    for (std::int32_t y = 0; y < std::min(picture.height, canvas.dc.height); ++y)
        for (std::int32_t x = 0; x < std::min(picture.width, canvas.dc.width); ++x) {
            const Rgb got = canvas.At(x, y);
            const std::uint8_t* want = picture.At(x, y);
            if (got.r != want[0] || got.g != want[1] || got.b != want[2])
                return ::testing::AssertionFailure() << "differs at " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

std::size_t CountColours(const BgrxCanvas& canvas) {
    std::set<std::uint32_t> colours;
    for (std::int32_t y = 0; y < canvas.dc.height; ++y)
        for (std::int32_t x = 0; x < canvas.dc.width; ++x)
            colours.insert(canvas.Word(x, y) & 0xFFFFFF);
    return colours.size();
}

TEST_F(JpegTest, AnEightBitDesktopGetsTheTwoPassQuantizersColours) {
    const std::vector<std::uint8_t> file = EncodeJpeg(Noisy(800, 600));
    host.SetDesktopBitsPerPixel(8);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Write("a.jpg", file));
    BgrxCanvas canvas(640, 480);
    jpeg.Draw(canvas.canvas, 0, 0);
    EXPECT_TRUE(ShowsExactly(canvas, ReferenceDecode(file, Quantizer::TwoPass)));
    EXPECT_LE(CountColours(canvas), 236u);
}

// Greyscale files go through the one-pass quantizer whatever the desktop's depth.
TEST_F(JpegTest, GreyscaleFilesAreQuantizedAtEveryDesktopDepth) {
    const std::vector<std::uint8_t> file = EncodeJpeg(Noisy(800, 600), {90, false, true});
    const RgbImage reference = ReferenceDecode(file, Quantizer::OnePass);
    for (const std::int32_t bits : {32, 8}) {
        host.SetDesktopBitsPerPixel(bits);
        TJPEGImage jpeg;
        jpeg.LoadFromFile(Write("g.jpg", file));
        BgrxCanvas canvas(640, 480);
        jpeg.Draw(canvas.canvas, 0, 0);
        EXPECT_TRUE(ShowsExactly(canvas, reference)) << bits << " bits";
    }
}

TEST_F(JpegTest, AMissingFileCannotBeOpened) {
    const std::string path = dir.File("missing.jpg");
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromFile(path);
        FAIL() << "loaded a missing file";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(error.Message(), "Cannot open file " + path);
    }
    EXPECT_THROW(jpeg.LoadFromFile(dir.Path()), EFOpenError);
}

TEST_F(JpegTest, AnEmptyFileLoadsAndFailsWhenDrawn) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Write("empty.jpg", {}));
    EXPECT_EQ(jpeg.Width(), 0);
    EXPECT_EQ(jpeg.Height(), 0);
    TBitmap bitmap;
    bitmap.SetSize(640, 480);
    try {
        jpeg.Draw(*bitmap.Canvas(), 0, 0);
        FAIL() << "drew an empty file";
    } catch (const EJPEG& error) {
        EXPECT_EQ(error.Code(), JERR_INPUT_EMPTY);
        EXPECT_EQ(error.Message(), "JPEG error #" + std::to_string(JERR_INPUT_EMPTY));
    }
}

TEST_F(JpegTest, ABadHeaderFailsAtLoad) {
    const std::vector<std::uint8_t> good = EncodeJpeg(Blocks(64, 64));
    const std::vector<std::uint8_t> cutInHeader(good.begin(), good.begin() + 40);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int code;
    } cases[] = {
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'}, JERR_NO_SOI},
        {"cut in the header", cutInHeader, JERR_NO_IMAGE},
    };
    for (const auto& c : cases) {
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromFile(Write("bad.jpg", c.bytes));
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EJPEG& error) {
            EXPECT_EQ(error.Code(), c.code) << c.name;
        }
    }
}

// The frame names a quantization table that the file never defines: the header reads, the
// decode fails.
TEST_F(JpegTest, BadDataFailsAtTheDraw) {
    std::vector<std::uint8_t> file = EncodeJpeg(Blocks(64, 64));
    file[FindSegment(file, 0xC0) + 12] = 3;
    TJPEGImage jpeg;
    jpeg.LoadFromFile(Write("bad.jpg", file));
    TBitmap bitmap;
    bitmap.SetSize(640, 480);
    try {
        jpeg.Draw(*bitmap.Canvas(), 0, 0);
        FAIL() << "drew a file without its quantization table";
    } catch (const EJPEG& error) {
        EXPECT_EQ(error.Code(), JERR_NO_QUANT_TABLE);
    }
}

// The bytes of the segment that starts at `at` (its 0xFF byte), marker and length included.
std::vector<std::uint8_t> SegmentAt(const std::vector<std::uint8_t>& file, std::size_t at) {
    const std::size_t length = 2 + (file[at + 2] << 8 | file[at + 3]);
    return {file.begin() + static_cast<std::ptrdiff_t>(at),
            file.begin() + static_cast<std::ptrdiff_t>(at + length)};
}

// The file with `bytes` put in at `at`; a negative `at` counts from the end.
std::vector<std::uint8_t> Inserted(std::vector<std::uint8_t> file, std::ptrdiff_t at,
                                   const std::vector<std::uint8_t>& bytes) {
    const std::ptrdiff_t where = at < 0 ? static_cast<std::ptrdiff_t>(file.size()) + at : at;
    file.insert(file.begin() + where, bytes.begin(), bytes.end());
    return file;
}

// Each failure keeps its message and carries its cause in words: the library's for a bad file,
// the system's for a file that cannot be opened or read.
TEST_F(JpegTest, ErrorsCarryTheirCause) {
    std::vector<std::uint8_t> twelveBits = EncodeJpeg(Blocks(64, 64));
    twelveBits[FindSegment(twelveBits, 0xC0) + 4] = 12;
    const std::vector<std::uint8_t> good = EncodeJpeg(Blocks(64, 64));
    const std::string folder = dir.File("folder.jpg");
    std::filesystem::create_directory(folder);
    const struct {
        const char* name;
        std::string path;
        std::string message;
        std::string cause;
        bool atDraw = false;
    } cases[] = {
        {"a bitmap renamed", Write("bmp.jpg", pictures::EncodeBmp24(Blocks(8, 8))),
         "JPEG error #" + std::to_string(JERR_NO_SOI), "Not a JPEG file: starts with 0x42 0x4d"},
        {"12 bits a sample", Write("12.jpg", twelveBits),
         "JPEG error #" + std::to_string(JERR_BAD_PRECISION), "Unsupported JPEG data precision 12"},
        {"cut in the header", Write("cut.jpg", {good.begin(), good.begin() + 40}),
         "JPEG error #" + std::to_string(JERR_NO_IMAGE), "JPEG datastream contains no image"},
        {"empty", Write("empty.jpg", {}), "JPEG error #" + std::to_string(JERR_INPUT_EMPTY),
         "Empty input file", true},
        {"missing", dir.File("missing.jpg"), "Cannot open file " + dir.File("missing.jpg"),
         MissingFileCause()},
        {"a folder", folder, "Cannot open file " + folder, std::strerror(EISDIR)},
#ifndef _WIN32
        // A regular file to the system whose reads fail.
        {"unreadable", "/proc/self/mem", "JPEG error #" + std::to_string(JERR_FILE_READ),
         std::strerror(EIO)},
#endif
    };
    for (const auto& c : cases) {
        TJPEGImage jpeg;
        TBitmap bitmap;
        bitmap.SetSize(64, 64);
        try {
            jpeg.LoadFromFile(c.path);
            EXPECT_TRUE(c.atDraw) << c.name << ": loaded";
            jpeg.Draw(*bitmap.Canvas(), 0, 0);
            ADD_FAILURE() << c.name << ": drawn";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), c.message) << c.name;
            EXPECT_EQ(error.Cause(), c.cause) << c.name;
        }
    }
}

// A cut file decodes what it holds; a corrupt one may warn many times. The decode keeps the
// library's first warning, a whole file none.
TEST_F(JpegTest, ADecodeKeepsTheLibrarysFirstWarning) {
    std::vector<std::uint8_t> cut = EncodeJpeg(Noisy(640, 480));
    cut.resize(cut.size() / 2);
    // Bytes of garbage before two of the markers after the frame: a warning each.
    std::vector<std::uint8_t> garbled = EncodeJpeg(Noisy(64, 64));
    const std::size_t tables = FindSegment(garbled, 0xC4);
    const std::size_t scan = FindSegment(garbled, 0xDA);
    garbled = Inserted(Inserted(garbled, static_cast<std::ptrdiff_t>(scan), {1, 2, 3, 4}),
                       static_cast<std::ptrdiff_t>(tables), {1, 2, 3});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string warning;
    } cases[] = {
        {"whole", EncodeJpeg(Noisy(640, 480)), ""},
        {"cut", cut, "Premature end of JPEG file"},
        {"garbled", garbled, "Corrupt JPEG data: 3 extraneous bytes before marker 0xc4"},
    };
    for (const auto& c : cases) {
        const RegularFile file = OpenRegularFile(Write("w.jpg", c.bytes));
        const JpegPicture picture = DecodeJpeg(JpegInput(file), {}, {0, 0, 640, 480});
        EXPECT_EQ(picture.warning, c.warning) << c.name;
    }
}

// The first Draw of a file that warned prints the warning on stderr as one line, named by the
// program and the file; later Draws and files without warnings print nothing.
TEST_F(JpegTest, ADrawPrintsTheWarningOnceWithTheProgramAndFile) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the browser build's stderr cannot be captured";
#endif
    host.SetExecutablePath("/opt/zenk/Salvek1");
    std::vector<std::uint8_t> cut = EncodeJpeg(Noisy(640, 480));
    cut.resize(cut.size() / 2);
    const std::string cutPath = Write("cut.jpg", cut);
    const std::string wholePath = Write("whole.jpg", EncodeJpeg(Noisy(640, 480)));
    ::testing::internal::CaptureStderr();
    for (const std::string& path : {cutPath, wholePath}) {
        TJPEGImage jpeg;
        BgrxCanvas canvas(640, 480);
        jpeg.LoadFromFile(path);
        jpeg.Draw(canvas.canvas, 0, 0);
        jpeg.Draw(canvas.canvas, 0, 0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Salvek1: " + cutPath + ": Premature end of JPEG file\n");
}

// Errors that lie in the file below the rows that land on the canvas, where a decode that
// stopped after the last row shown would never look: each fails the first Draw, which then
// draws nothing, wherever the picture is put.
TEST_F(JpegTest, AnErrorBelowTheShownRowsFailsTheDraw) {
    const std::vector<std::uint8_t> baseline = EncodeJpeg(Noisy(640, 1200));
    const std::vector<std::uint8_t> progressive = EncodeJpeg(Noisy(640, 1200), {90, true, false});
    const std::vector<std::uint8_t> frame = SegmentAt(baseline, FindSegment(baseline, 0xC0));
    const std::vector<std::uint8_t> scanHeader = SegmentAt(baseline, FindSegment(baseline, 0xDA));
    const std::ptrdiff_t scanData =
        static_cast<std::ptrdiff_t>(FindSegment(baseline, 0xDA) + scanHeader.size());
    const std::ptrdiff_t threeQuarters =
        scanData + (static_cast<std::ptrdiff_t>(baseline.size()) - scanData) * 3 / 4;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int32_t y;
        int code;
        std::int32_t desktopBits = 32;
    } cases[] = {
        {"a second frame header before the end", Inserted(baseline, -2, frame), 0,
         JERR_SOF_DUPLICATE},
        {"the same, the picture drawn far up", Inserted(baseline, -2, frame), -700,
         JERR_SOF_DUPLICATE},
        {"the same, on an 8-bit desktop", Inserted(baseline, -2, frame), 0, JERR_SOF_DUPLICATE, 8},
        {"a stray marker before the end", Inserted(baseline, -2, {0xFF, 0xF0}), 0,
         JERR_UNKNOWN_MARKER},
        {"a second scan in a sequential file", Inserted(baseline, -2, scanHeader), 0,
         JERR_EOI_EXPECTED},
        {"a frame header in the scan data, below the rows shown",
         Inserted(baseline, threeQuarters, frame), 0, JERR_SOF_DUPLICATE},
        {"a second frame header in a progressive file",
         Inserted(progressive, -2, SegmentAt(progressive, FindSegment(progressive, 0xC2))), 0,
         JERR_SOF_DUPLICATE},
    };
    // Each canvas must keep what it had: a 32-bit one and the halftoned 8-bit one.
    const auto failsAndLeaves = [this](const auto& c, TCanvas& canvas) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(Write("below.jpg", c.bytes));
        try {
            jpeg.Draw(canvas, 0, c.y);
            ADD_FAILURE() << c.name << ": drawn";
        } catch (const EJPEG& error) {
            EXPECT_EQ(error.Code(), c.code) << c.name;
        }
    };
    for (const auto& c : cases) {
        host.SetDesktopBitsPerPixel(c.desktopBits);
        BgrxCanvas canvas(640, 480);
        failsAndLeaves(c, canvas.canvas);
        EXPECT_EQ(std::count(canvas.pixels.begin(), canvas.pixels.end(), 0xAB),
                  static_cast<std::ptrdiff_t>(canvas.pixels.size()))
            << c.name << ": the 32-bit canvas was drawn on";
        TBitmap bitmap;
        bitmap.SetSize(640, 480);
        failsAndLeaves(c, *bitmap.Canvas());
        for (std::int32_t y = 0; y < 480; ++y)
            ASSERT_EQ(std::count(bitmap.ScanLine(y), bitmap.ScanLine(y) + 640, kPaletteWhite), 640)
                << c.name << ": the 8-bit canvas was drawn on, row " << y;
    }
}

// Photos of 24 megapixels, made here, load whole and show what the library decodes; the
// same file behind megabytes of application segments loads the same.
TEST_F(JpegTest, LargeFilesShowTheLibrarysDecode) {
    const RgbImage photo = Noisy(6000, 4000);
    const std::vector<std::uint8_t> small = EncodeJpeg(Noisy(640, 480));
    std::vector<std::uint8_t> segments;
    for (int i = 0; i < 300; ++i) {  // 300 segments of 64 KiB: 19 MiB
        const std::vector<std::uint8_t> segment = {0xFF, 0xE1, 0xFF, 0xFF};
        segments.insert(segments.end(), segment.begin(), segment.end());
        segments.insert(segments.end(), 0xFFFD, static_cast<std::uint8_t>(i));
    }
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> plain;  // the same picture as the library reads it
    } cases[] = {
        {"baseline 6000 x 4000", EncodeJpeg(photo, {85, false, false}), {}},
        {"progressive 6000 x 4000", EncodeJpeg(photo, {85, true, false}), {}},
        {"640 x 480 after 19 MiB of segments", Inserted(small, 2, segments), small},
    };
    for (const auto& c : cases) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(Write("large.jpg", c.bytes));
        BgrxCanvas canvas(640, 480);
        ASSERT_NO_THROW(jpeg.Draw(canvas.canvas, 0, 0)) << c.name;
        EXPECT_TRUE(ShowsExactly(canvas, ReferenceDecode(c.plain.empty() ? c.bytes : c.plain)))
            << c.name;
    }
}

// The most scans of the band over a greyscale picture that the budget on scan work admits
// after the first DC scan.
int MostRepeats(const pictures::RepeatedBand& band) {
    const std::uint64_t dcScan = 1 + kJpegBlockVisitWork;
    const auto scan = static_cast<std::uint64_t>(band.last - band.first + 1) + kJpegBlockVisitWork;
    return static_cast<int>((kMaxJpegScanWork - dcScan) / scan);
}

// A greyscale progressive file with one scan repeated: up to the budget it decodes, beyond it
// it fails at once, however many more scans there are.
TEST_F(JpegTest, RepeatedScansAreLimited) {
    const pictures::RepeatedBand wide{1, 63, true};
    const pictures::RepeatedBand narrow{5, 5, false};
    const pictures::RepeatedBand dc{0, 0, true};
    const struct {
        const char* name;
        std::int32_t side;
        int copies;
        pictures::RepeatedBand band;
        bool fails;
    } cases[] = {
        {"a hundred thousand scans over 4096 x 4096", 4096, 100000, wide, true},
        {"as many refinements of 1-63 as the budget allows", 512, MostRepeats(wide), wide, false},
        {"one more", 512, MostRepeats(wide) + 1, wide, true},
        {"as many scans of coefficient 5", 512, MostRepeats(narrow), narrow, false},
        {"one more of coefficient 5", 512, MostRepeats(narrow) + 1, narrow, true},
        {"one more DC refinement", 256, MostRepeats(dc) + 1, dc, true},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> file = pictures::RepeatedScanJpeg(c.side, c.copies, c.band);
        const JpegInput input{std::span<const std::uint8_t>(file)};
        EXPECT_EQ(ReadJpegSize(input).width, c.side) << c.name;
        try {
            const JpegPicture picture = DecodeJpeg(input, {}, {0, 0, 640, 480});
            EXPECT_FALSE(c.fails) << c.name << ": decoded";
            EXPECT_EQ(picture.rows.Size(), std::min(c.side, 480)) << c.name;
        } catch (const EJPEG& error) {
            EXPECT_TRUE(c.fails) << c.name << ": failed";
            EXPECT_EQ(error.Code(), JERR_BAD_SCAN_SCRIPT) << c.name;
        }
    }
}

// DC of all three components, then one scan for each of Y's 63 coefficients and one for all of
// each chroma component's: 66 scans.
std::vector<pictures::JpegScan> ScanPerCoefficient() {
    std::vector<pictures::JpegScan> scans = {{{0, 1, 2}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) scans.push_back({{0}, k, k, 0, 0});
    scans.push_back({{1}, 1, 63, 0, 0});
    scans.push_back({{2}, 1, 63, 0, 0});
    return scans;
}

// Every coefficient sent a bit at a time from bit 10 down: 11 DC scans of the three components
// together, and 11 AC scans of each component, 44 in all.
std::vector<pictures::JpegScan> DeepApproximation() {
    std::vector<pictures::JpegScan> scans = {{{0, 1, 2}, 0, 0, 0, 10}};
    for (int bit = 10; bit > 0; --bit) scans.push_back({{0, 1, 2}, 0, 0, bit, bit - 1});
    for (int component = 0; component < 3; ++component) {
        scans.push_back({{component}, 1, 63, 0, 10});
        for (int bit = 10; bit > 0; --bit) scans.push_back({{component}, 1, 63, bit, bit - 1});
    }
    return scans;
}

// How many times the marker comes in the file: entropy-coded data stuffs a 0 after each 0xFF,
// so only markers put another byte there.
std::size_t CountMarkers(const std::vector<std::uint8_t>& file, std::uint8_t marker) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < file.size(); ++i)
        count += file[i] == 0xFF && file[i + 1] == marker;
    return count;
}

// Real scripts of many scans stay within the budget and decode as the library does.
TEST_F(JpegTest, ProgressiveScriptsOfManyScansDecode) {
    const RgbImage picture = Noisy(640, 480);
    const struct {
        const char* name;
        JpegOptions options;
        std::size_t scans;
    } cases[] = {
        {"the library's script", {.progressive = true}, 10},
        {"a scan per coefficient", {.scans = ScanPerCoefficient()}, 66},
        {"deep successive approximation", {.scans = DeepApproximation()}, 44},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> file = EncodeJpeg(picture, c.options);
        EXPECT_EQ(CountMarkers(file, 0xDA), c.scans) << c.name;
        TJPEGImage jpeg;
        jpeg.LoadFromFile(Write("many.jpg", file));
        BgrxCanvas canvas(640, 480);
        ASSERT_NO_THROW(jpeg.Draw(canvas.canvas, 0, 0)) << c.name;
        EXPECT_TRUE(ShowsExactly(canvas, ReferenceDecode(file))) << c.name;
    }
}

// Cut in the middle of the scan data, the rest decodes as zero coefficients: a flat mid grey.
TEST_F(JpegTest, AFileThatEndsEarlyDrawsAndItsLowerPartIsFlat) {
    for (const bool progressive : {false, true}) {
        std::vector<std::uint8_t> file = EncodeJpeg(Noisy(640, 480), {90, progressive, false});
        file.resize(file.size() / 2);
        TJPEGImage jpeg;
        jpeg.LoadFromFile(Write("cut.jpg", file));
        BgrxCanvas canvas(640, 480);
        ASSERT_NO_THROW(jpeg.Draw(canvas.canvas, 0, 0)) << progressive;
        if (progressive) continue;  // its later scans refine the whole picture
        for (std::int32_t y = 440; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x) {
                const Rgb p = canvas.At(x, y);
                ASSERT_NEAR(p.r, 128, 2) << x << "," << y;
                ASSERT_NEAR(p.g, 128, 2) << x << "," << y;
                ASSERT_NEAR(p.b, 128, 2) << x << "," << y;
            }
    }
}

// A few bytes declaring 60000 x 60000: a baseline file decodes only what the canvas shows;
// the whole-picture buffers of a progressive file or of the two-pass quantizer are refused
// by the library's memory limit instead of being allocated.
TEST_F(JpegTest, AHugeDeclaredSizeIsDecodedInPartOrRefused) {
    const struct {
        const char* name;
        JpegOptions options;
        std::int32_t desktopBits;
        bool refused;
    } cases[] = {
        {"baseline", {}, 32, false},
        {"baseline greyscale", {90, false, true}, 32, false},
        {"baseline two-pass", {}, 8, true},
        {"progressive", {90, true, false}, 32, true},
    };
    for (const auto& c : cases) {
        host.SetDesktopBitsPerPixel(c.desktopBits);
        std::vector<std::uint8_t> file = EncodeJpeg(Blocks(64, 64), c.options);
        DeclareSize(file, c.options.progressive ? 0xC2 : 0xC0, 60000, 60000);
        TJPEGImage jpeg;
        jpeg.LoadFromFile(Write("huge.jpg", file));
        EXPECT_EQ(jpeg.Width(), 60000) << c.name;
        EXPECT_EQ(jpeg.Height(), 60000) << c.name;
        TBitmap bitmap;
        bitmap.SetSize(640, 480);
        if (!c.refused) {
            EXPECT_NO_THROW(jpeg.Draw(*bitmap.Canvas(), 0, 0)) << c.name;
            continue;
        }
        try {
            jpeg.Draw(*bitmap.Canvas(), 0, 0);
            ADD_FAILURE() << c.name << ": drawn";
        } catch (const EJPEG& error) {
            EXPECT_EQ(error.Code(), JERR_NO_BACKING_STORE) << c.name;
        }
    }
}

// Files of printer's inks, plain and in Adobe's inverted form, decode to 24-bit colour within 3
// a channel, on average, of ImageMagick's sRGB for the same file.
TEST_F(JpegTest, InksDecodeAsImageMagickSeesThem) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    // ImageMagick takes every CMYK file to be in Adobe's form: the plain one is negated first.
    const struct {
        const char* name;
        JpegOptions options;
        const char* magickOptions;
    } cases[] = {
        {"CMYK", {.inks = JpegInks::Cmyk}, "-negate"},
        {"Adobe CMYK", {.inks = JpegInks::AdobeCmyk}, ""},
        {"Adobe YCCK", {.inks = JpegInks::AdobeYcck}, ""},
        {"Adobe YCCK, progressive", {.progressive = true, .inks = JpegInks::AdobeYcck}, ""},
    };
    for (const auto& c : cases) {
        const std::string path = Write("inks.jpg", EncodeJpeg(Noisy(333, 217), c.options));
        const std::vector<std::uint8_t> theirs = ConvertedBytes(
            path, std::string(c.magickOptions) + " -colorspace sRGB -depth 8", "rgb");
        ASSERT_EQ(theirs.size(), std::size_t{333} * 217 * 3) << c.name;
        const std::vector<std::uint8_t> file = ReadFileBytes(path, std::size_t{1} << 20);
        const JpegPicture ours =
            DecodeJpeg(JpegInput(std::span<const std::uint8_t>(file)), {}, {0, 0, 333, 217});
        ASSERT_FALSE(ours.indexed) << c.name;
        ASSERT_EQ(ours.RowBytes() * static_cast<std::size_t>(ours.rows.Size()),
                  theirs.size() / 3 * 4);
        std::array<double, 3> difference{};
        for (std::size_t i = 0; i < theirs.size() / 3; ++i)
            for (std::size_t channel = 0; channel < 3; ++channel)
                difference[channel] +=
                    std::abs(int{ours.samples[i * 4 + 2 - channel]} - int{theirs[i * 3 + channel]});
        for (std::size_t channel = 0; channel < 3; ++channel)
            EXPECT_LE(difference[channel] / (333.0 * 217), 3.0) << c.name << ", channel "
                                                                << "RGB"[channel];
    }
}

// The first Draw decodes; later ones copy what it kept, even with the file gone.
TEST_F(JpegTest, ThePictureIsDecodedOnce) {
    const std::string path = Write("a.jpg", EncodeJpeg(Noisy(800, 600)));
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    TBitmap first;
    first.SetSize(640, 480);
    jpeg.Draw(*first.Canvas(), 0, 0);
    std::filesystem::remove(path);
    TBitmap second;
    second.SetSize(640, 480);
    jpeg.Draw(*second.Canvas(), 0, 0);
    for (std::int32_t y = 0; y < 480; ++y)
        ASSERT_TRUE(std::equal(first.ScanLine(y), first.ScanLine(y) + 640, second.ScanLine(y)))
            << "row " << y;
}

}  // namespace
}  // namespace zenk::testing
