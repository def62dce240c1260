// SPDX-License-Identifier: Zlib
// The bitmap decoder: every header, depth and compression against the same picture, hand-made
// run-length streams, the error messages, and files built to break it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/BmpDecoder.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "tests/common/Fixtures.h"
#include "tests/platform/ImageMagick.h"
#include "tools/pictures/BmpWriter.h"

namespace zenk::testing {
namespace {

using pictures::BmpFields;
using pictures::IndexImage;
using pictures::RgbImage;
using Masks = std::array<std::uint32_t, 3>;

constexpr std::int32_t kWidth = 13;  // odd, so rows need padding and split bytes
// Rows of 13 pixels take 2 bytes at 1 bit, 7 at 4 bits, 13 at 8 bits, 26 at 16 bits and 39 at 24
// bits. None of these is a multiple of four, so the decoder has to step over padding; only 32-bit
// rows end exactly on the boundary.
constexpr std::int32_t kHeight = 7;

// The decoded picture as RGB, through its palette where it has one.
RgbImage Rendered(const BmpPicture& picture) {
    // Bringing both pixel layouts to plain RGB lets one comparison serve indexed and true-colour
    // results alike.
    RgbImage image(picture.width, picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y)
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * picture.width + x;
            std::uint8_t* rgb = image.At(x, y);
            if (picture.layout == PixelLayout::Indexed8) {
                // Palette entries are 0xRRGGBB numbers, so 0x30FE5B comes out as red 0x30, green
                // 0xFE and blue 0x5B. The lookup relies on the palette having an entry for
                // whatever index the pixel holds.
                const std::uint32_t c = picture.palette[picture.pixels[i]];
                rgb[0] = c >> 16 & 0xFF;
                rgb[1] = c >> 8 & 0xFF;
                rgb[2] = c & 0xFF;
            } else {
                // True-colour pixels lie in memory as blue, green, red and an unused byte, so red
                // is taken from offset 2.
                rgb[0] = picture.pixels[i * 4 + 2];
                rgb[1] = picture.pixels[i * 4 + 1];
                rgb[2] = picture.pixels[i * 4];
            }
        }
    return image;
}

// Compares channel by channel and stops at the first difference above the tolerance. The ASSERT
// macros return from this helper only, so a caller's loop carries on with its next item.
void ExpectSamePicture(const RgbImage& actual, const RgbImage& expected, int tolerance = 0) {
    // The sizes have to agree before the loops run, because the loops use the expected size to
    // index the actual picture.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (std::int32_t y = 0; y < expected.height; ++y)
        for (std::int32_t x = 0; x < expected.width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_LE(std::abs(actual.At(x, y)[c] - expected.At(x, y)[c]), tolerance)
                    << int{actual.At(x, y)[c]} << " for " << int{expected.At(x, y)[c]} << "at ("
                    << x << ", " << y << ") channel " << c;
}

// Long runs on the left for the run-length encoders, a busy pattern on the right.
IndexImage IndexPicture(std::uint32_t colours) {
    // Columns 0 to 5 hold the row number, which gives a run of six equal indices. Further right
    // neighbours differ by 7 + y before the modulo: with 16 colours, row 1 has 51 % 16 = 3 at
    // column 6 and 59 % 16 = 11 at column 7. The modulo also keeps each index inside a table of
    // that many colours, which must be between 1 and 256 for the cast to lose nothing.
    IndexImage image{kWidth, kHeight, {}};
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            image.indices.push_back(
                static_cast<std::uint8_t>((x < 6 ? y : x * 7 + y * 3 + x * y) % colours));
    return image;
}

std::vector<std::uint32_t> TestPalette(std::uint32_t colours) {
    std::vector<std::uint32_t> palette;
    // Entry 0 is 0x0BFF00 and entry 1 is 0x30FE5B. Green counts down from 255, so up to 256
    // entries are all different, and none is black: the one with green 0, entry 255, still has red
    // 230 and blue 165. A wrong index or a zeroed entry therefore shows up as a wrong colour.
    for (std::uint32_t i = 0; i < colours; ++i)
        palette.push_back((i * 37 + 11) % 256 << 16 | (255 - i) << 8 | (i * 91) % 256);
    return palette;
}

// Builds the expected colours from the indices without going through the decoder. Both images keep
// their rows top-down, so pixel i of one is pixel i of the other, at byte i * 3.
RgbImage ThroughPalette(const IndexImage& image, const std::vector<std::uint32_t>& palette) {
    RgbImage rgb(image.width, image.height);
    for (std::size_t i = 0; i < image.indices.size(); ++i) {
        const std::uint32_t c = palette[image.indices[i]];
        rgb.rgb[i * 3] = c >> 16 & 0xFF;
        rgb.rgb[i * 3 + 1] = c >> 8 & 0xFF;
        rgb.rgb[i * 3 + 2] = c & 0xFF;
    }
    return rgb;
}

// Full black and full white in the outer columns, mixed values elsewhere.
RgbImage ColourPicture() {
    RgbImage image(kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* rgb = image.At(x, y);
            // The pure columns check that the ends of a channel's range survive scaling at any
            // mask width. In between, the blue formula runs past 255 and wraps: x = 11, y = 6
            // gives 729, stored as 217.
            const bool edge = x == 0 || x == kWidth - 1;
            rgb[0] = edge ? (x == 0 ? 0 : 255) : static_cast<std::uint8_t>(x * 19 + y * 7);
            rgb[1] = edge ? (x == 0 ? 0 : 255) : static_cast<std::uint8_t>(x * 5 + y * 31);
            rgb[2] = edge ? (x == 0 ? 0 : 255) : static_cast<std::uint8_t>(x * y * 11 + 3);
        }
    return image;
}

// What an 8-bit value becomes after a trip through a channel of the mask's width.
std::uint8_t ThroughMask(std::uint8_t value, std::uint32_t mask) {
    // A zero mask has no lowest set bit to shift down to and would make the divisor zero, so it is
    // answered first.
    if (mask == 0) return 0;
    // Shifting the mask down gives the channel's largest value, 31 for 0x03E0. This holds for
    // masks without gaps, as the variants use.
    const double largest = static_cast<double>(mask >> std::countr_zero(mask));
    // Rounding happens twice, once into the narrow channel and once back to 8 bits. With a 5-bit
    // mask, 100 becomes 12 (from 12.16) and returns as 99 (from 98.7). An 8-bit mask gives back
    // the value unchanged.
    return static_cast<std::uint8_t>(
        std::lround(static_cast<double>(std::lround(value * largest / 255.0)) * 255.0 / largest));
}

// The variants below fill these fields by position and drop trailing ones that keep their
// defaults, so a new field belongs at the end.
struct Variant {
    const char* name;
    // The size is what tells the header kinds apart: 12 for the core header, 40 for the info
    // header, and 52 and up for its extended forms.
    std::uint32_t headerBytes;
    std::uint16_t bits;
    std::uint32_t compression = pictures::kBmpRgb;
    bool topDown = false;
    std::uint32_t colours = 0;  // palette entries written; 0 for all the depth allows
    Masks masks{};              // bit fields; 0 for the depth's usual layout
};

// GoogleTest finds this by argument-dependent lookup and uses it when it prints a parameter;
// otherwise it would fall back to dumping the object's bytes.
void PrintTo(const Variant& v, std::ostream* out) { *out << v.name; }

// The result becomes part of the test's name, so it has to be unique within the suite and made of
// letters, digits and underscores.
std::string VariantName(const ::testing::TestParamInfo<Variant>& info) { return info.param.name; }

class BmpVariantTest : public ::testing::TestWithParam<Variant> {};

// Writes one picture in the variant's format and decodes it again. The expected picture is worked
// out separately, through the palette for indexed depths and through the channel masks for the
// others, so loss that comes from the format itself is not counted against the decoder.
TEST_P(BmpVariantTest, DecodesToTheSamePictureAsTheTruth) {
    const Variant& v = GetParam();
    BmpFields fields;
    fields.headerBytes = v.headerBytes;
    fields.width = kWidth;
    // A negative height marks a file whose rows run from the top down. The packers get the same
    // flag, so header and row order agree.
    fields.height = v.topDown ? -kHeight : kHeight;
    fields.bitsPerPixel = v.bits;
    fields.compression = v.compression;
    RgbImage truth;
    if (v.bits <= 8) {
        // An n-bit index can name 2^n entries, so 4 bits allow 16 and 8 bits allow 256.
        const std::uint32_t most = 1u << v.bits;
        const std::uint32_t colours = v.colours != 0 ? v.colours : most;
        const IndexImage indices = IndexPicture(colours);
        fields.palette = TestPalette(colours);
        // The header's count is set only for a shortened table. The 12-byte header has no field
        // for it, so in Core8ShortTable nothing in the header says that the table holds 20 entries
        // rather than 256.
        if (colours < most && v.headerBytes != 12) fields.coloursUsed = colours;
        // EncodeRle takes no row order because run-length bitmaps are stored bottom-up; the
        // variants that use it leave topDown false.
        fields.pixels = v.compression == pictures::kBmpRgb
                            ? pictures::PackIndices(indices, v.bits, v.topDown)
                            : pictures::EncodeRle(indices, v.bits);
        truth = ThroughPalette(indices, fields.palette);
    } else {
        // A 16-bit pixel without bit fields is 5-5-5 with its top bit unused. The wider depths
        // keep red in the third byte and blue in the first.
        const Masks usual =
            v.bits == 16 ? Masks{0x7C00, 0x03E0, 0x001F} : Masks{0xFF0000, 0x00FF00, 0x0000FF};
        const Masks masks = v.masks == Masks{} ? usual : v.masks;
        // The header gets the variant's own masks, not the ones filled in for packing. A variant
        // without masks thus relies on the decoder knowing the usual layout.
        fields.masks = v.masks;
        truth = ColourPicture();
        fields.pixels = pictures::PackColours(truth, v.bits, masks, v.topDown);
        // 24-bit pixels keep all eight bits of each channel, so their truth needs no adjusting.
        // The samples run red, green, blue in the same order as the masks, which is why i % 3
        // picks the right one.
        if (v.bits != 24)
            for (std::size_t i = 0; i < truth.rgb.size(); ++i)
                truth.rgb[i] = ThroughMask(truth.rgb[i], masks[i % 3]);
    }

    const BmpPicture picture = DecodeBmp(pictures::WriteBmp(fields));
    EXPECT_EQ(picture.layout, v.bits <= 8 ? PixelLayout::Indexed8 : PixelLayout::Bgrx32);
    ExpectSamePicture(Rendered(picture), truth);
    // Starts after the entries the file supplied, so a table of 20 is checked from entry 20 to
    // 255. True-colour variants start at 256 and skip the loop.
    for (std::size_t i = v.bits <= 8 ? fields.palette.size() : 256; i < 256; ++i)
        ASSERT_EQ(picture.palette[i], 0u) << "entry " << i << " lies beyond the file's table";
}

constexpr std::uint32_t kRle8 = pictures::kBmpRle8;
constexpr std::uint32_t kRle4 = pictures::kBmpRle4;
constexpr std::uint32_t kFields = pictures::kBmpBitFields;

// The values after the name are header size, depth, compression, top-down, colour count and masks;
// a literal 0 for the compression means uncompressed. Info32Fields101010 has channels finer than 8
// bits, so its values come back exactly. Info16Fields444 leaves the top four bits of a pixel
// unused, and V5Fields32TopDown leaves the lowest byte unused.
INSTANTIATE_TEST_SUITE_P(
    Variants, BmpVariantTest,
    ::testing::Values(
        Variant{"Core1", 12, 1}, Variant{"Core4", 12, 4}, Variant{"Core8", 12, 8},
        Variant{"Core24", 12, 24}, Variant{"Core8ShortTable", 12, 8, 0, false, 20},
        Variant{"Info1", 40, 1}, Variant{"Info4", 40, 4}, Variant{"Info8", 40, 8},
        Variant{"Info1TopDown", 40, 1, 0, true}, Variant{"Info8TopDown", 40, 8, 0, true},
        Variant{"Info4ShortTable", 40, 4, 0, false, 5},
        Variant{"Info8ShortTable", 40, 8, 0, false, 20}, Variant{"Info24", 40, 24},
        Variant{"Info24TopDown", 40, 24, 0, true}, Variant{"Info16Rgb555", 40, 16},
        Variant{"Info32Rgb", 40, 32},
        Variant{"Info16Fields565", 40, 16, kFields, false, 0, {0xF800, 0x07E0, 0x001F}},
        Variant{"Info16Fields444", 40, 16, kFields, true, 0, {0x0F00, 0x00F0, 0x000F}},
        Variant{"Info32FieldsSwapped", 40, 32, kFields, false, 0, {0xFF, 0xFF00, 0xFF0000}},
        Variant{
            "Info32Fields101010", 40, 32, kFields, false, 0, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        Variant{"Info8Rle8", 40, 8, kRle8}, Variant{"Info8Rle8ShortTable", 40, 8, kRle8, false, 9},
        Variant{"Info4Rle4", 40, 4, kRle4}, Variant{"Info4Rle4ShortTable", 40, 4, kRle4, false, 3},
        Variant{"V2Fields565", 52, 16, kFields, false, 0, {0xF800, 0x07E0, 0x001F}},
        Variant{"V3Fields32", 56, 32, kFields, false, 0, {0xFF0000, 0x00FF00, 0x0000FF}},
        Variant{"V4Indexed8", 108, 8}, Variant{"V4Rgb32", 108, 32},
        Variant{"V4Fields555TopDown", 108, 16, kFields, true, 0, {0x7C00, 0x03E0, 0x001F}},
        Variant{"V5Rgb24", 124, 24}, Variant{"V5Rle4", 124, 4, kRle4},
        Variant{"V5Fields32TopDown", 124, 32, kFields, true, 0, {0xFF00, 0xFF0000, 0xFF000000}}),
    VariantName);

// ---- Hand-made run-length streams ----

struct RleCase {
    const char* name;
    std::uint32_t compression;
    std::int32_t width, height;
    // These bytes go into the file as they are, with no encoder between, so a stream may be cut
    // short or overrun the picture.
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> expected;  // indices, rows top-down
};

void PrintTo(const RleCase& c, std::ostream* out) { *out << c.name; }

class RleStreamTest : public ::testing::TestWithParam<RleCase> {};

// Compares raw indices, not colours, so a pixel that was skipped shows as index 0. The decoded
// rows must be packed without padding to match the expected list.
TEST_P(RleStreamTest, DecodesAsWritten) {
    const RleCase& c = GetParam();
    BmpFields fields;
    fields.width = c.width;
    fields.height = c.height;
    // The depth follows from the compression, as each run-length scheme belongs to one depth.
    fields.bitsPerPixel = c.compression == kRle8 ? 8 : 4;
    fields.compression = c.compression;
    fields.palette = TestPalette(16);
    fields.coloursUsed = 16;
    fields.pixels = c.stream;
    const BmpPicture picture = DecodeBmp(pictures::WriteBmp(fields));
    EXPECT_EQ(picture.pixels, c.expected);
}

// A non-zero first byte is a run: count, then value, which for 4 bits is two alternating nibbles.
// After a zero, 0 ends the line, 1 ends the bitmap, 2 moves right and up by the next two bytes,
// and 3 or more copies that many literal pixels, padded to an even byte count. In
// DeltaSkipsRightAndUp, 1 1 draws at column 0 of the bottom row and leaves x at 1; 0 2 2 1 moves
// to column 3 of the middle row, where 1 2 draws the 2.
INSTANTIATE_TEST_SUITE_P(
    Streams, RleStreamTest,
    ::testing::Values(
        // The first row of the stream is the bottom row of the picture.
        RleCase{"RunsAndEndOfLine",
                kRle8,
                4,
                2,
                {2, 5, 2, 6, 0, 0, 4, 7, 0, 1},
                {7, 7, 7, 7, 5, 5, 6, 6}},
        RleCase{
            "EndOfBitmapLeavesTheRestZero", kRle8, 3, 2, {1, 9, 0, 1, 3, 3}, {0, 0, 0, 9, 0, 0}},
        RleCase{"DeltaSkipsRightAndUp",
                kRle8,
                4,
                3,
                {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
                {0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0}},
        RleCase{
            "AbsoluteRunIsWordPadded", kRle8, 4, 1, {0, 3, 4, 5, 6, 0, 1, 8, 0, 1}, {4, 5, 6, 8}},
        RleCase{"RunPastTheRightEdgeIsCut",
                kRle8,
                3,
                2,
                {200, 4, 1, 5, 0, 0, 1, 6, 0, 1},
                {6, 0, 0, 4, 4, 4}},
        RleCase{
            "AbsolutePastTheRightEdgeIsCut", kRle8, 2, 1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, {1, 2}},
        RleCase{
            "DeltaPastTheTopEndsTheStream", kRle8, 2, 2, {0, 2, 0, 9, 1, 3, 0, 1}, {0, 0, 0, 0}},
        RleCase{"DeltaPastTheRightEdgeDrawsNothing",
                kRle8,
                2,
                2,
                {0, 2, 255, 0, 0, 2, 255, 0, 2, 7, 0, 0, 1, 8, 0, 1},
                {8, 0, 0, 0}},
        RleCase{"StreamCutInsideAnAbsoluteRun", kRle8, 4, 1, {0, 4, 1, 2}, {1, 2, 0, 0}},
        RleCase{"StreamCutInsideAnOperation", kRle8, 4, 1, {3, 4, 0}, {4, 4, 4, 0}},
        RleCase{"NoEndOfBitmap", kRle8, 2, 2, {2, 1, 0, 0, 2, 2}, {2, 2, 1, 1}},
        RleCase{"Rle4RunAlternatesNibbles", kRle4, 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
        RleCase{"Rle4AbsoluteOddCountIsPadded",
                kRle4,
                6,
                1,
                {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x90, 0, 1},
                {1, 2, 3, 4, 5, 9}},
        RleCase{"Rle4AbsoluteCutAtTheEdge", kRle4, 3, 1, {0, 4, 0xAB, 0xCD, 0, 1}, {10, 11, 12}},
        RleCase{"Rle4DeltaAndEndOfLine",
                kRle4,
                3,
                2,
                {0, 2, 1, 0, 2, 0x77, 0, 0, 1, 0x30, 0, 1},
                {3, 0, 0, 0, 7, 7}}),
    [](const ::testing::TestParamInfo<RleCase>& info) { return std::string(info.param.name); });

// ---- Errors ----

// A valid 4 x 2 8-bit file with a 4-entry table, to be broken by each case.
BmpFields Valid8() {
    // The cases count on this layout: 14 bytes of file header, 40 of info header, 4 table entries
    // of 4 bytes, then 8 pixel bytes. Rows of 4 bytes need no padding.
    BmpFields fields;
    fields.width = 4;
    fields.height = 2;
    fields.bitsPerPixel = 8;
    fields.palette = TestPalette(4);
    fields.coloursUsed = 4;
    fields.pixels = std::vector<std::uint8_t>(8, 1);
    return fields;
}

// Works on its own copy, so one valid file can serve many cases. The size must be below the file's
// own, as resize would otherwise add zeros.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Overwrites bytes of the finished file without changing its length, for values that are easier to
// break there than through BmpFields. The new bytes must fit between the position and the end.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t at,
                                  std::vector<std::uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Changes the fields before the file is written, while Cut and Patched work on the bytes
// afterwards.
template <typename Change>
std::vector<std::uint8_t> Valid8With(const Change& change) {
    BmpFields fields = Valid8();
    change(fields);
    return pictures::WriteBmp(fields);
}

// A header that claims a size with no pixel data behind it.
std::vector<std::uint8_t> Sized(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    // Leaving out the pixels keeps a file of a few dozen bytes even when it claims millions of
    // pixels, so limits can be tested cheaply.
    BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitsPerPixel = bits;
    if (bits <= 8) {
        fields.palette = TestPalette(2);
        fields.coloursUsed = 2;
    }
    return pictures::WriteBmp(fields);
}

struct ErrorCase {
    std::string name;
    std::vector<std::uint8_t> file;
    // The exact text of the exception, which also tells a file that ends too soon from one with a
    // bad or oversized header.
    std::string message;
};

const std::string kReadError = "Stream read error";
const std::string kNotValid = "Bitmap image is not valid";
const std::string kTooLarge = "Bitmap image is too large";

constexpr std::array<std::uint16_t, 6> kDepths{1, 4, 8, 16, 24, 32};

std::vector<ErrorCase> ErrorCases() {
    const std::vector<std::uint8_t> valid = pictures::WriteBmp(Valid8());
    // The core header stores table entries in 3 bytes, not 4, so this file's table is 12 bytes
    // long; CoreTableCut removes the last of them.
    const std::vector<std::uint8_t> core = Valid8With([](BmpFields& f) { f.headerBytes = 12; });
    const std::vector<std::uint8_t> v5 = Valid8With([](BmpFields& f) { f.headerBytes = 124; });
    // With a 40-byte header the three masks follow it as 12 extra bytes. MasksCut keeps 11 of
    // them.
    const std::vector<std::uint8_t> fields40 = Valid8With([](BmpFields& f) {
        f.bitsPerPixel = 16;
        f.compression = kFields;
        f.palette.clear();
        f.coloursUsed = 0;
    });
    auto header = [](std::uint32_t bytes) {
        return Valid8With([bytes](BmpFields& f) { f.headerBytes = bytes; });
    };
    // The palette and its count stay as in Valid8, so only the pairing of depth and compression is
    // at fault.
    auto depth = [](std::uint16_t bits, std::uint32_t compression) {
        return Valid8With([=](BmpFields& f) {
            f.bitsPerPixel = bits;
            f.compression = compression;
        });
    };
    // Many cuts stop one byte short: 13 of the 14 file header bytes, 17 where the header's size
    // field ends at 18, 39 of 40 header bytes. Where two things are wrong the order of checks
    // shows: NotBmAndShort has a bad signature but is too short for the file header, so the read
    // error is expected. In the patched cases, byte 14 starts the header size and byte 22 the core
    // header's plane count.
    std::vector<ErrorCase> cases = {
        {"OneByte", {'B'}, kReadError},
        {"FileHeaderCut", Cut(valid, 13), kReadError},
        {"NoHeaderSize", Cut(valid, 17), kReadError},
        {"NotBm", Patched(valid, 0, {'M', 'B'}), kNotValid},
        {"NotBmAndShort", {'G', 'I', 'F', '8', '9', 'a'}, kReadError},
        {"InfoHeaderCut", Cut(valid, 14 + 39), kReadError},
        {"CoreHeaderCut", Cut(core, 14 + 11), kReadError},
        {"V5HeaderCut", Cut(v5, 14 + 100), kReadError},
        {"HeaderSizeHuge", Patched(valid, 14, {0xFF, 0xFF, 0xFF, 0xFF}), kReadError},
        {"HeaderSize20", header(20), kNotValid},
        {"HeaderSize0", header(0), kNotValid},
        {"TwoPlanes", Valid8With([](BmpFields& f) { f.planes = 2; }), kNotValid},
        {"NoPlanes", Valid8With([](BmpFields& f) { f.planes = 0; }), kNotValid},
        {"CorePlanes", Patched(core, 22, {3}), kNotValid},
        {"MasksCut", Cut(fields40, 14 + 40 + 11), kReadError},
        {"TableCut", Cut(valid, 14 + 40 + 15), kReadError},
        {"CoreTableCut", Cut(core, 14 + 12 + 3 * 4 - 1), kReadError},
        {"TableLongerThanFile", Valid8With([](BmpFields& f) {
             // A table of 200 entries needs 800 bytes, far more than the 16 bytes of table and 8
             // of pixels that the file holds.
             f.coloursUsed = 200;
             f.pixelOffset = 0;
         }),
         kReadError},
        {"Depth0", depth(0, 0), kNotValid},
        {"Depth2", depth(2, 0), kNotValid},
        {"Depth48", depth(48, 0), kNotValid},
        {"Rle8At4Bits", depth(4, kRle8), kNotValid},
        {"Rle4At8Bits", depth(8, kRle4), kNotValid},
        {"FieldsAt24Bits", depth(24, kFields), kNotValid},
        {"FieldsAt8Bits", depth(8, kFields), kNotValid},
        {"CompressionJpeg", depth(24, 4), kNotValid},
        {"CompressionHuge", depth(8, 0xFFFFFFFF), kNotValid},
        {"NegativeWidth", Sized(-1, 5, 24), kNotValid},
        {"MostNegativeWidth", Sized(INT32_MIN, 5, 24), kNotValid},
        {"WideBeyondTheSide", Sized(32769, 1, 1), kTooLarge},
        {"TallBeyondTheSide", Sized(1, 32769, 1), kTooLarge},
        {"TopDownBeyondTheSide", Sized(1, -32769, 1), kTooLarge},
        {"MostNegativeHeight", Sized(1, INT32_MIN, 1), kTooLarge},
        {"LargestWidth", Sized(INT32_MAX, 1, 8), kTooLarge},
        {"BothSidesAtTheLimit", Sized(32768, 32768, 1), kTooLarge},
    };
    // Just more pixels than 8192 x 8192, each side within its own limit, at every depth.
    for (const std::uint16_t bits : kDepths) {
        const std::string depth = std::to_string(bits) + "Bits";
        // 8192 x 8193 is 67,117,056 pixels, one row of 8192 over the limit of 67,108,864.
        cases.push_back({"OneRowBeyondTheArea" + depth, Sized(8192, 8193, bits), kTooLarge});
        // 16385 x 4096 is 67,112,960 pixels, 4096 too many. The negative height has to count by
        // its magnitude, or the product would be negative and pass as small.
        cases.push_back({"WideBeyondTheAreaTopDown" + depth, Sized(16385, -4096, bits), kTooLarge});
    }
    return cases;
}

TEST(BmpDecoderTest, RefusesBrokenFilesWithTheirMessage) {
    // The cases share one test, so the trace names the one that failed, and the non-fatal checks
    // let the rest still run.
    for (const ErrorCase& c : ErrorCases()) {
        SCOPED_TRACE(c.name);
        try {
            (void)DecodeBmp(c.file);
            // Reached only when DecodeBmp returns instead of throwing.
            ADD_FAILURE() << "decoded";
        } catch (const EReadError& e) {
            // Both exception types are handled alike: the message decides whether the case passes.
            EXPECT_EQ(e.Message(), c.message);
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(BmpDecoderTest, TheLargestPicturesAreAcceptedAtEveryDepth) {
    // 32768 x 2048 is exactly 8192 x 8192 pixels, so these two meet the side limit or the area
    // limit without passing it, and pair them with the narrowest and widest pixels.
    std::vector<std::tuple<std::int32_t, std::int32_t, std::uint16_t>> largest = {
        {32768, 2048, 1}, {2048, -32768, 32}};
    bool topDown = false;
    for (const std::uint16_t bits : kDepths) {
        // The sign flips with each depth, so 1, 8 and 24 bits are tried bottom-up and 4, 16 and 32
        // bits top-down.
        largest.emplace_back(8192, topDown ? -8192 : 8192, bits);
        topDown = !topDown;
    }
    for (const auto& [width, height, bits] : largest) {
        SCOPED_TRACE(::testing::Message() << width << " x " << height << " at " << bits);
        const BmpPicture picture = DecodeBmp(Sized(width, height, bits));
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, std::abs(height));
        // The output takes 64 MiB for indexed pictures and 256 MiB at four bytes a pixel, although
        // the file has no pixel data at all.
        EXPECT_EQ(picture.pixels.size(), std::size_t{8192} * 8192 * (bits <= 8 ? 1 : 4));
    }
}

// ---- What the format lets a short or odd file be ----

TEST(BmpDecoderTest, EmptyFileIsAnEmptyPicture) {
    // No bytes at all is accepted, whereas a single byte is a read error, as the OneByte case
    // expects.
    const BmpPicture picture = DecodeBmp({});
    EXPECT_EQ(picture.width, 0);
    EXPECT_EQ(picture.height, 0);
    EXPECT_TRUE(picture.pixels.empty());
}

TEST(BmpDecoderTest, PixelsMissingAtTheEndStayZero) {
    BmpFields fields = Valid8();
    // The first four bytes fill the bottom row, which comes second in the output; the fifth starts
    // the top row.
    fields.pixels = {1, 2, 3, 4, 5};  // the bottom row whole, one pixel of the top row
    EXPECT_EQ(DecodeBmp(pictures::WriteBmp(fields)).pixels,
              (std::vector<std::uint8_t>{5, 0, 0, 0, 1, 2, 3, 4}));

    fields.bitsPerPixel = 24;
    // The colour count still says 4 although the table is gone, and a 24-bit file must decode
    // regardless.
    fields.palette.clear();
    fields.pixels = {10, 20, 30, 40, 50};  // one whole pixel, two bytes of the next
    const BmpPicture colour = DecodeBmp(pictures::WriteBmp(fields));
    std::vector<std::uint8_t> expected(4 * 2 * 4, 0);
    // The one whole pixel is the first of the bottom row, which starts at byte 16 of the output,
    // after a top row of 4 pixels at 4 bytes each. The two stray bytes of the next pixel are
    // dropped, not drawn as part of a colour.
    expected[4 * 4 + 0] = 10;
    expected[4 * 4 + 1] = 20;
    expected[4 * 4 + 2] = 30;
    EXPECT_EQ(colour.pixels, expected);
}

TEST(BmpDecoderTest, PixelOffsetPastTheEndGivesAZeroPicture) {
    for (const std::uint32_t compression : {pictures::kBmpRgb, kRle8}) {
        BmpFields fields = Valid8();
        fields.compression = compression;
        std::vector<std::uint8_t> file = pictures::WriteBmp(fields);
        // Bytes 10 to 13 hold the pixel offset, lowest byte first, here 0xFFFFFFF0. It is so close
        // to the top of the 32-bit range that adding a small size to it in 32 bits would wrap
        // round to the file's start.
        file = Patched(file, 10, {0xF0, 0xFF, 0xFF, 0xFF});
        const BmpPicture picture = DecodeBmp(file);
        EXPECT_EQ(picture.pixels, std::vector<std::uint8_t>(8, 0));
        // The table follows the header and not the pixel offset, so it must still be read.
        EXPECT_EQ(picture.palette[0], fields.palette[0]);
    }
}

TEST(BmpDecoderTest, ZeroSidesGiveNoPixels) {
    // A zero side is no error, and the other side keeps its value, so 0 x 5 reports a height of 5.
    for (const auto& [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        const BmpPicture picture = DecodeBmp(Sized(width, height, 24));
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
        EXPECT_TRUE(picture.pixels.empty());
    }
}

TEST(BmpDecoderTest, IndexBeyondTheTableIsBlack) {
    BmpFields fields = Valid8();
    // Both rows are the same, so the checks don't depend on row order. The table has entries 0 to
    // 3, which puts 4 and 255 beyond it.
    fields.pixels = {0, 3, 4, 255, 0, 3, 4, 255};
    const BmpPicture picture = DecodeBmp(pictures::WriteBmp(fields));
    // Indices are kept as stored, even those beyond the table; the black comes from zeroed palette
    // entries.
    EXPECT_EQ(picture.pixels[1], 3);
    EXPECT_EQ(picture.palette[picture.pixels[1]], fields.palette[3]);
    EXPECT_EQ(picture.palette[picture.pixels[2]], 0u);
    EXPECT_EQ(picture.palette[picture.pixels[3]], 0u);
}

TEST(BmpDecoderTest, HugeColourCountsAreCutToTheDepth) {
    BmpFields fields = Valid8();
    fields.palette = TestPalette(256);
    // Taken at face value, this count would need about 16 GiB of table. An 8-bit file can use 256
    // entries, and exactly that many are present.
    fields.coloursUsed = 0xFFFFFFFF;
    EXPECT_EQ(DecodeBmp(pictures::WriteBmp(fields)).palette[255], fields.palette[255]);

    // Above 8 bits the count only hints at a table that the pixel offset steps over.
    fields.bitsPerPixel = 24;
    // 24 bytes are two full rows of four 3-byte pixels. Reading the table as pixels would not give
    // 0x80: the top-left pixel starts at byte 12, which in the table is the blue of entry 3, 17.
    fields.pixels = std::vector<std::uint8_t>(24, 0x80);
    const BmpPicture colour = DecodeBmp(pictures::WriteBmp(fields));
    EXPECT_EQ(colour.pixels[0], 0x80);
}

TEST(BmpDecoderTest, PixelOffsetInsideTheHeaderIsIgnored) {
    BmpFields fields = Valid8();
    // Byte 20 lies within the info header, which spans bytes 14 to 53, so no pixels can start
    // there.
    fields.pixelOffset = 20;
    fields.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<std::uint8_t> file = pictures::WriteBmp(fields);
    // The writer pads up to the offset only; with one before the table the pixels follow it.
    EXPECT_EQ(DecodeBmp(file).pixels, (std::vector<std::uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

// ---- Bit fields ----

// Decodes one 16 or 32-bit pixel with the given masks; returns blue, green, red.
std::array<std::uint8_t, 3> OnePixel(std::uint16_t bits, const Masks& masks, std::uint32_t pixel,
                                     std::uint32_t headerBytes = 40,
                                     std::uint32_t compression = kFields) {
    BmpFields fields;
    fields.headerBytes = headerBytes;
    fields.width = 1;
    fields.height = 1;
    fields.bitsPerPixel = bits;
    fields.compression = compression;
    fields.masks = masks;
    // Four bytes are written at either depth, lowest first. A 16-bit pixel uses the first two, and
    // the others serve as the padding that brings its row to four bytes.
    fields.pixels = {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                     static_cast<std::uint8_t>(pixel >> 16),
                     static_cast<std::uint8_t>(pixel >> 24)};
    const BmpPicture picture = DecodeBmp(pictures::WriteBmp(fields));
    return {picture.pixels[0], picture.pixels[1], picture.pixels[2]};
}

using Bgr = std::array<std::uint8_t, 3>;

TEST(BmpDecoderTest, BitFieldsScaleEachChannelToFullRange) {
    // Each channel is value * 255 / largest, rounded: red 16 * 255 / 31 = 131.6 gives 132, green
    // 32 * 255 / 63 = 129.5 gives 130, and blue 255 / 31 = 8.2 gives 8.
    const Masks rgb565{0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(OnePixel(16, rgb565, 0xFFFF), (Bgr{255, 255, 255}));
    // red 16 of 31, green 32 of 63, blue 1 of 31
    EXPECT_EQ(OnePixel(16, rgb565, 16u << 11 | 32u << 5 | 1), (Bgr{8, 130, 132}));
    // Plain 16-bit pixels are 5-5-5: the top bit is nobody's.
    EXPECT_EQ(OnePixel(16, {}, 0x8000 | 31u << 10, 40, pictures::kBmpRgb), (Bgr{0, 0, 255}));
    // A red mask of all 32 bits puts the value just over half, 127.5, which rounds to 128. Its
    // product with 255 does not fit in 32 bits. Green is a single set bit and so full, blue a
    // single clear bit and so 0.
    EXPECT_EQ(OnePixel(32, {0xFFFFFFFF, 0x80000000, 0x1}, 0x80000000), (Bgr{0, 255, 128}));
}

// Masks are given red first and results blue first, so a lone red mask shows in the last place. A
// channel whose mask bits are all set in the pixel comes out as 255, whatever the shape of the
// mask.
TEST(BmpDecoderTest, OddMasksAreHandledSafely) {
    // No mask: that channel is 0.
    EXPECT_EQ(OnePixel(16, {0, 0x00FF, 0}, 0xFFFF), (Bgr{0, 255, 0}));
    // Overlapping masks read the same bits.
    EXPECT_EQ(OnePixel(16, {0xFFFF, 0xFFFF, 0x00FF}, 0xFFFF), (Bgr{255, 255, 255}));
    // A mask with a gap spans from its lowest to its highest bit.
    EXPECT_EQ(OnePixel(16, {0x8001, 0, 0}, 0x8001), (Bgr{0, 0, 255}));
    // Mask bits above a 16-bit pixel see zeros.
    EXPECT_EQ(OnePixel(16, {0xFFFF0000, 0, 0}, 0xFFFF), (Bgr{0, 0, 0}));
}

TEST(BmpDecoderTest, MasksCountOnlyWithBitFields) {
    // These masks put red in the lowest byte, the reverse of the usual layout, so using or
    // ignoring them gives opposite orders for the same pixel bytes. The 108-byte header has its
    // own place for masks, even when the compression says they don't apply.
    const Masks odd{0xFF, 0xFF00, 0xFF0000};
    EXPECT_EQ(OnePixel(32, odd, 0x112233, 108, pictures::kBmpRgb), (Bgr{0x33, 0x22, 0x11}));
    EXPECT_EQ(OnePixel(32, odd, 0x112233, 108, kFields), (Bgr{0x11, 0x22, 0x33}));
}

TEST(BmpDecoderTest, PlainThirtyTwoBitPixelsDropTheirFourthByte) {
    BmpFields fields;
    fields.width = 1;
    fields.height = 1;
    fields.bitsPerPixel = 32;
    // The fourth byte is non-zero so that copying the pixel unchanged would fail the comparison.
    fields.pixels = {0x33, 0x22, 0x11, 0xAA};
    EXPECT_EQ(DecodeBmp(pictures::WriteBmp(fields)).pixels,
              (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0}));
}

// ---- Cross-check against ImageMagick ----

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    // Binary mode keeps the platform from translating line ends inside pixel data. A file that
    // can't be opened reads as no bytes, which DecodeBmp turns into an empty picture and the size
    // check then reports.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WritePpm(const std::string& path, const RgbImage& image) {
    // The header ends with exactly one newline, and the samples follow at once in the red, green,
    // blue order that RgbImage already has.
    const std::string head =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), image.rgb.begin(), image.rgb.end());
    WriteFileBytes(path, bytes);
}

// Reads a binary PPM with maxval 255 as ImageMagick writes it (no comments).
RgbImage ReadPpm(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    // The numbers sit at the very start, so 64 bytes are plenty, and the string gives sscanf the
    // terminated text it needs.
    std::string text(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 64));
    int width = 0, height = 0, maxval = 0, used = 0;
    // The %n stores how many characters were read but doesn't count as a conversion, so success is
    // 3. For "P6\n37 23\n255" it stores 12.
    if (std::sscanf(text.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3 ||
        maxval != 255)
        return {};
    RgbImage image(width, height);
    // One whitespace byte separates the maximum value from the samples; in the 37 x 23 example
    // they start at byte 13. Skipping more would eat samples that happen to look like spaces.
    const std::size_t start = static_cast<std::size_t>(used) + 1;
    // A truncated file gives an empty image, which the caller recognises by its width of 0.
    if (bytes.size() < start + image.rgb.size()) return {};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), image.rgb.size(),
                image.rgb.begin());
    return image;
}

// A picture with few enough colours for every palette depth ImageMagick picks.
RgbImage MagickPicture() {
    RgbImage image(37, 23);
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x) {
            std::uint8_t* rgb = image.At(x, y);
            // The band runs from 0 to 5. With two choices for green and three for blue this makes
            // at most 36 colours, so an 8-bit palette can hold them without loss.
            const int band = (x / 5 + y / 4) % 6;
            rgb[0] = static_cast<std::uint8_t>(band * 51);
            rgb[1] = static_cast<std::uint8_t>(x < 18 ? 255 - band * 40 : 30);
            rgb[2] = static_cast<std::uint8_t>((y % 3) * 100);
        }
    return image;
}

TEST(BmpDecoderTest, AgreesWithImageMagick) {
    if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const TempDir dir;
    const std::string source = dir.File("in.ppm");
    WritePpm(source, MagickPicture());
    // At 5 bits the two ways of widening can differ by one: 3 becomes 24 by repeating its top bits
    // but 25 by rounding 24.7. At 4 bits both amount to multiplying by 17, so ARGB4444 needs no
    // tolerance.
    const struct {
        std::string options;
        std::string format;
        int tolerance;  // 5 and 6-bit channels: it repeats the top bits where we round
    } variants[] = {
        {"", "BMP3:", 0},  // 24 bits, 40-byte header
        {"-type palette", "BMP3:", 0},
        {"-type palette -compress RLE", "BMP3:", 0},
        {"-colors 16 -type palette", "BMP3:", 0},
        {"-monochrome", "BMP3:", 0},
        {"-type palette", "BMP2:", 0},  // core header
        {"", "BMP2:", 0},
        {"", "BMP:", 0},  // 124-byte header
        {"-type palette", "BMP:", 0},
        {"-define bmp:subtype=RGB565", "BMP:", 1},
        {"-define bmp:subtype=RGB555", "BMP:", 1},
        {"-define bmp:subtype=ARGB4444", "BMP:", 0},
        {"-alpha on -type truecoloralpha", "BMP:", 0},
    };
    int n = 0;
    for (const auto& v : variants) {
        SCOPED_TRACE(v.options + " " + v.format);
        // The number goes up here and is reused on the next line, so a variant's two files share
        // it and no later variant overwrites them.
        const std::string bmp = dir.File(std::to_string(++n) + ".bmp");
        const std::string back = dir.File(std::to_string(n) + ".ppm");
        const std::string write =
            "convert '" + source + "' " + v.options + " '" + v.format + bmp + "'";
        // Turning alpha off and fixing the depth at 8 gives the plain PPM with maximum 255 that
        // ReadPpm accepts.
        const std::string read = "convert '" + bmp + "' -alpha off -depth 8 '" + back + "'";
        // A failed command ends the whole test, since there would be no file to compare.
        ASSERT_EQ(std::system(write.c_str()), 0) << write;
        ASSERT_EQ(std::system(read.c_str()), 0) << read;
        const RgbImage theirs = ReadPpm(back);
        ASSERT_GT(theirs.width, 0) << "unreadable " << back;
        // The reference is ImageMagick's reading of its own bitmap, not the source picture, so
        // colours lost to 16 entries or to monochrome don't count as differences.
        ExpectSamePicture(Rendered(DecodeBmp(ReadAll(bmp))), theirs, v.tolerance);
    }
}

}  // namespace
}  // namespace zenk::testing
