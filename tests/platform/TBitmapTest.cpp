// SPDX-License-Identifier: Zlib
// TBitmap::LoadFromFile on files in a folder: the loader's messages, what a loaded bitmap
// holds, and its copy into a display surface.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/Palette.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"
#include "tools/pictures/BmpWriter.h"

namespace zenk::testing {
namespace {

// Small bitmap files are built in memory, put in a temporary folder by Write, and read back by
// path through TBitmap::LoadFromFile. The tests compare rows, palette entries and error texts with
// values written out by hand. CopiedToSurface carries a bitmap through BitBlt, so that the
// converted pixels can be read off a display surface. Row 0 is the top row in these checks,
// although the file stores the bottom row first.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// 3 x 2, 8 bits a pixel; black and white on purpose not at the display's indices 0 and 255.
std::vector<std::uint8_t> Indexed3x2() {
    pictures::BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.bitsPerPixel = 8;
    fields.palette = {0x102030, 0x405060, kWhite, kBlack};
    // Entry 4 therefore lies just past the file's palette, and the palette test expects it to read
    // as 0.
    fields.coloursUsed = 4;
    // Bottom row first: 3 3 2 | top row: 0 1 3.
    fields.pixels = {3, 3, 2, 0, 0, 1, 3, 0};
    return pictures::WriteBmp(fields);
}

// 2 x 1, 24 bits: black, white.
std::vector<std::uint8_t> Colour2x1() {
    pictures::RgbImage image(2, 1);
    // Each pixel has three equal channels, so the expected bytes do not depend on channel order.
    image.rgb = {0, 0, 0, 255, 255, 255};
    return pictures::EncodeBmp24(image);
}

class TBitmapTest : public DisplayTest {
protected:
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    // The bitmap copied into a fresh surface of its size through the surface's DC.
    IDirectDrawSurface* CopiedToSurface(TBitmap& bitmap) {
        IDirectDrawSurface* surface = MakeSurface(bitmap.Width(), bitmap.Height(), 100);
        // The DC has to be released before the surface's pixels are read. The checks are EXPECT
        // because the ASSERT macros cannot be used in a function that returns a value.
        HDC dc = nullptr;
        EXPECT_EQ(surface->GetDC(&dc), DD_OK);
        EXPECT_TRUE(BitBlt(dc, 0, 0, bitmap.Width(), bitmap.Height(), bitmap.Canvas()->Handle(), 0,
                           0, SRCCOPY));
        EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
        return surface;
    }

    TempDir dir;
};

// One bitmap goes through all the cases, so damage done by a failed load shows in the size and
// pixel checks after it.
TEST_F(TBitmapTest, FailedLoadsCarryTheirMessageAndLeaveTheBitmapAsItWas) {
    TBitmap bitmap;
    bitmap.LoadFromFile(Write("good.bmp", Indexed3x2()));
    std::vector<std::uint8_t> notBm = Indexed3x2();
    // Only the first byte differs from a loadable file, which leaves the signature as the sole
    // reason to refuse it.
    notBm[0] = 'X';
    const std::string missing = dir.File("missing.bmp");
    pictures::BmpFields twoPlanes;
    twoPlanes.width = 1;
    twoPlanes.height = 1;
    twoPlanes.planes = 2;
    const struct {
        std::string path;
        std::string message;
        std::string cause;
    } cases[] = {
        {missing, "Cannot open file " + missing, MissingFileCause()},
        {dir.Path(), "Cannot open file " + dir.Path(), "Is a directory"},
        {Write("short.bmp", {'B', 'M', 0, 0}), "Stream read error",
         "The file holds 4 bytes; its file header needs 14"},
        {Write("notbm.bmp", notBm), "Bitmap image is not valid",
         "Not a bitmap file: starts with 0x58 0x4d"},
        {Write("planes.bmp", pictures::WriteBmp(twoPlanes)), "Bitmap image is not valid",
         "2 colour planes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Not EXPECT_THROW, because Message and Cause are both read from the exception. A load
        // that succeeds reaches ADD_FAILURE, and the remaining cases still run.
        try {
            bitmap.LoadFromFile(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.Cause(), c.cause);
        }
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(bitmap.ScanLine(0)[2], 3);
    }
}

TEST_F(TBitmapTest, AnIndexedFileKeepsItsIndicesAndPalette) {
    TBitmap bitmap;
    bitmap.LoadFromFile(Write("indexed.bmp", Indexed3x2()));
    ASSERT_EQ(bitmap.Layout(), PixelLayout::Indexed8);
    // A row is 3 pixels padded to 4 bytes in the file; only the 3 real ones are compared.
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + 3),
              (std::vector<std::uint8_t>{0, 1, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.ScanLine(1), bitmap.ScanLine(1) + 3),
              (std::vector<std::uint8_t>{3, 3, 2}));
    EXPECT_EQ(bitmap.Palette()[1], 0x405060u);
    EXPECT_EQ(bitmap.Palette()[4], 0u);
}

TEST_F(TBitmapTest, AColourFileIs32Bit) {
    TBitmap bitmap;
    bitmap.LoadFromFile(Write("colour.bmp", Colour2x1()));
    ASSERT_EQ(bitmap.Layout(), PixelLayout::Bgrx32);
    // The 24-bit pixels are widened to four bytes, and the fourth is 0 even for white.
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.ScanLine(0), bitmap.ScanLine(0) + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
}

TEST_F(TBitmapTest, AnEmptyFileIsAnEmptyBitmap) {
    TBitmap bitmap;
    // A size other than 0 x 0 beforehand shows that the load really empties the bitmap. Zero bytes
    // are accepted, whereas the 4-byte file above is a read error.
    bitmap.SetSize(4, 4);
    bitmap.LoadFromFile(Write("empty.bmp", {}));
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

TEST_F(TBitmapTest, CopyIntoASurfaceMapsBlackToIndexZero) {
    TBitmap indexed;
    indexed.LoadFromFile(Write("indexed.bmp", Indexed3x2()));
    const IDirectDrawSurface* surface = CopiedToSurface(indexed);
    // The file's black is index 3, at the end of the top row 0 1 3. A raw copy of indices would
    // leave 3 here, so the blit has to go by colour.
    EXPECT_EQ(PixelAt(*surface, 2, 0), kPaletteBlack);
    EXPECT_EQ(PixelAt(*surface, 0, 1), kPaletteBlack);
    // White is looked up by colour, so the test does not fix which display index it gets.
    EXPECT_EQ(DisplayPalette()[PixelAt(*surface, 2, 1)], kWhite);

    TBitmap colour;
    colour.LoadFromFile(Write("colour.bmp", Colour2x1()));
    surface = CopiedToSurface(colour);
    EXPECT_EQ(PixelAt(*surface, 0, 0), kPaletteBlack);
    EXPECT_EQ(DisplayPalette()[PixelAt(*surface, 1, 0)], kWhite);
}

}  // namespace
}  // namespace zenk::testing
