// SPDX-License-Identifier: Zlib
#pragma once
// JPEG pictures on libjpeg: DecodeJpeg, a function from a file's bytes to the part of the
// picture that lands on a canvas, and TJPEGImage, which loads a file (checking its header) and
// decodes it at its first Draw, once, with the library's defaults. Colour files become 24-bit
// colour on a desktop of more than 8 bits a pixel at start-up, else at most 236 colours; files
// of printer's inks (CMYK, YCCK) always 24-bit colour; grey files at most 236 grey levels; an
// 8-bit canvas gets 24-bit colour halftoned into the palette.
// Errors are EJPEG with the library's message number, its words as the cause. Warnings change
// nothing, so a file that ends early decodes as the library does; a Draw prints the first one
// on stderr. Timings of the limits below: bench/README.md.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/Files.h"
#include "platform/Graphics.h"

namespace zenk {

// The library's whole-picture buffers (a progressive file's coefficients, the two-pass
// quantizer's picture): 8192 x 8192 progressive 4:4:4 for an 8-bit desktop needs 576 MiB, so a
// load stays below 1 GiB. Past it: JERR_NO_BACKING_STORE (#49). Sequential files need none.
inline constexpr long kMaxJpegLibraryMemory = 640L << 20;
// A scan's cost for each block it visits beyond its band's coefficients: the walk, which a scan
// of a few bytes makes all the same (a refinement's costs what 32 coefficients do).
inline constexpr std::uint64_t kJpegBlockVisitWork = 32;
// Scan work per block of the picture for a file of several scans, past it JERR_BAD_SCAN_SCRIPT
// (#19): libjpeg's script needs 340, a scan per Y coefficient 1450, 44 scans a bit at a time 1408.
inline constexpr std::uint64_t kMaxJpegScanWork = 2048;

// Where a JPEG file's bytes come from: bytes in memory, or a regular file read from its start
// (the file stays its owner's, and must outlive the decode). A file is read 64 KiB at a time,
// so any length loads in bounded memory, and never mapped: one cut short would kill the process.
class JpegInput {
public:
    explicit JpegInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    explicit JpegInput(const RegularFile& file) : file_(&file) {}

    [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return bytes_; }
    [[nodiscard]] const RegularFile* File() const { return file_; }  // null: the bytes

private:
    std::span<const std::uint8_t> bytes_;
    const RegularFile* file_ = nullptr;
};

// The picture's size from the file's header. An empty input is 0 x 0 (its decode fails with
// JERR_INPUT_EMPTY); anything else without a good header throws EJPEG.
struct JpegSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
[[nodiscard]] JpegSize ReadJpegSize(const JpegInput& input);

// A span of picture or canvas coordinates, [begin, end).
struct JpegSpan {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    [[nodiscard]] std::int64_t Size() const { return end - begin; }
};

// What the decode makes of a colour file: 24-bit colour, or at most 236 colours from the
// two-pass quantizer. A greyscale file always comes out as at most 236 grey levels, a file of
// inks (CMYK, YCCK) always as 24-bit colour.
enum class JpegColours { TrueColour, Quantized };

struct JpegOutput {
    JpegColours colours = JpegColours::TrueColour;
    bool fast = false;  // the fast inverse DCT and plain upsampling, for jpBestSpeed
};

// The part of the picture to keep: what lands on a canvas of this size with the picture's
// top-left corner at (x, y).
struct JpegWindow {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
};

// The kept part of a decoded picture: picture columns `columns` of rows `rows`, either colours
// (blue, green, red, a spare 0) or indices into `colours`.
struct JpegPicture {
    JpegSpan columns;
    JpegSpan rows;
    bool indexed = false;
    std::unique_ptr<std::uint8_t[]> samples;   // rows top-down, SampleBytes() a pixel
    std::array<std::uint32_t, 256> colours{};  // 0x00RRGGBB, when indexed
    std::string warning;                       // the library's first warning, "" for none

    [[nodiscard]] int SampleBytes() const { return indexed ? 1 : 4; }
    [[nodiscard]] std::size_t RowBytes() const {
        return static_cast<std::size_t>(columns.Size()) * static_cast<std::size_t>(SampleBytes());
    }
};

// Decodes the whole file, to its end marker, so that an error anywhere in it fails even below
// the part kept: the window. Rows outside it are skipped where the library can, and once all
// the data is read the rest is not decoded (a grey picture with its top above the canvas may
// differ from a whole decode by a dithering step). Throws EJPEG.
[[nodiscard]] JpegPicture DecodeJpeg(const JpegInput& input, const JpegOutput& output,
                                     const JpegWindow& window);

enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

class TJPEGImage final : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Throws EFOpenError when the file cannot be opened, EJPEG when its header is bad. The
    // file stays open until the first Draw has decoded it.
    void LoadFromFile(const std::string& fileName) override;
    [[nodiscard]] std::int32_t Width() const override;
    [[nodiscard]] std::int32_t Height() const override;
    void SetPerformance(TJPEGPerformance performance) { performance_ = performance; }
    // Accepted and ignored: a picture is shown once it is whole, never pass by pass.
    void SetProgressiveDisplay(bool /*progressive*/) {}
    // Decodes at the first call (EJPEG on bad data) the part that lands on the canvas and
    // paints it once the whole file has decoded, so a failed decode leaves the canvas as it
    // was. A decode that
    // warned prints "<program>: <file>: <warning>" on stderr. Later calls copy what the first
    // kept.
    void Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) override;

private:
    RegularFile file_;
    std::string fileName_;  // as loaded, for the warning
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    TJPEGPerformance performance_ = TJPEGPerformance::jpBestQuality;
    std::unique_ptr<JpegPicture> decoded_;  // the kept part, set by the first Draw
};

}  // namespace zenk
