#pragma once
// JPEG pictures on libjpeg: DecodeJpeg, a function from a file's bytes to the part of the
// picture that lands on a canvas, and TJPEGImage, the image class that loads a file and draws
// it with it.
//
// TJPEGImage::LoadFromFile opens the file and checks its header; the pixels are decoded at the
// first Draw, once, at full scale with the library's default parameters (jpBestSpeed: the fast
// inverse DCT and plain upsampling instead). Colour files decode to 24-bit colour when the desktop
// had more than 8 bits per pixel at start-up, else to at most 236 colours (two-pass quantizer,
// Floyd-Steinberg); greyscale files always to at most 236 grey levels (one-pass quantizer,
// Floyd-Steinberg). Drawing onto an 8-bit canvas halftones 24-bit colour into the display palette.
// Failures are EJPEG with the library's message number; its warnings are ignored, and a file that
// ends early decodes as the library does. The first Draw paints rows as they are decoded, a few
// at a time while they are still in the cache, having kept a copy of the canvas rows under the
// picture; a Draw whose decode fails puts those back, and so draws nothing.
//
// The decode reads the whole file, to its end marker, so that an error anywhere in it (a
// second frame header, a stray marker, a second scan in a sequential file) fails the Draw even
// where it lies below the part shown. Only the part that lands on the canvas at the first Draw
// is kept (later draws copy it). Rows outside it are skipped where the library can skip them
// (it still reads their data), and once the library has read all of the file's data, up to
// its end marker or past the end of a file that ends early, the rest is not decoded: nothing
// in it can fail any more. The grey quantizer's dithering carries its error from row to row, and
// skipped rows carry none, so a greyscale picture put with its top above the canvas can
// differ from a whole decode by a dithering step.
//
// Limits, and why:
// - The file is read as a stream, 64 KiB at a time, and never whole: a file of any length
//   loads (megabytes of application segments are skipped without being read), and the bytes
//   held do not grow with it. It is read with read calls, not mapped: a file cut short while
//   mapped would kill the process on its next access.
// - The library's whole-picture buffers (a progressive or multi-scan file's coefficients, 2
//   bytes a pixel for each full-size component; the two-pass quantizer's RGB picture, 3 bytes
//   a pixel) may take at most kMaxJpegLibraryMemory, 640 MiB: an 8192 x 8192 progressive
//   4:4:4 file decoded for an 8-bit desktop needs 384 + 192 = 576 MiB of them, and every
//   smaller or more subsampled picture less. Larger ones fail with the library's own error
//   (JERR_NO_BACKING_STORE, #49): it has nothing to spill to. A sequential file decoded to
//   colour or grey needs no such buffer and loads at any size the format allows (65500 x
//   65500): the library keeps a few rows. With the rows the library works on (in proportion
//   to the width, a few MiB at most) and the kept part, a load stays far below 1 GiB whatever
//   the file declares.
// - The scans of a file may visit each of the picture's 8 x 8 blocks kMaxJpegPasses times,
//   12, on average over its blocks: a greyscale file may have 12 scans, a colour one more
//   where scans cover one component. Each scan of a progressive file walks every block of its
//   components however few bytes it has (a refinement scan of a few bytes costs up to 120 ns
//   a block here), so many tiny scans over a large picture would take minutes, and a count of
//   scans alone cannot bound that: a few hundred over 4096 x 4096 take 10 s. libjpeg's own
//   progressive script visits each block 4.7 to 6 times (10 scans in colour, 6 in grey), and
//   jpegtran's and mozjpeg's scripts are of that order. At the limit a 4096 x 4096 greyscale
//   file of repeated scans fails after 12 of them, in 0.4 s here, and the largest, 8192 x
//   8192 4:4:4, after some 4-5 s, about what a real picture of that size takes. Past it
//   the decode fails with JERR_BAD_SCAN_SCRIPT (#19), the library's message for a script of
//   scans that it will not run. A sequential file has one scan, which is its data: it is not
//   limited.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/Files.h"
#include "platform/Graphics.h"

namespace zenk {

inline constexpr long kMaxJpegLibraryMemory = 640L << 20;
inline constexpr std::uint64_t kMaxJpegPasses = 12;

// Where a JPEG file's bytes come from: bytes in memory, or a regular file read from its start
// (the file stays its owner's, and must outlive the decode).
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
// two-pass quantizer. A greyscale file always comes out as at most 236 grey levels.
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

    [[nodiscard]] int SampleBytes() const { return indexed ? 1 : 4; }
    [[nodiscard]] std::size_t RowBytes() const {
        return static_cast<std::size_t>(columns.Size()) * static_cast<std::size_t>(SampleBytes());
    }
};

// Told of kept rows as they are decoded, while they are still in the cache: `picture` holds
// its kept rows up to rows.end (counted from its first), of which `rows` are new.
using JpegRowsDecoded = std::function<void(const JpegPicture& picture, JpegSpan rows)>;

// Decodes the whole file, keeping the window. Throws EJPEG with the library's message number.
[[nodiscard]] JpegPicture DecodeJpeg(const JpegInput& input, const JpegOutput& output,
                                     const JpegWindow& window,
                                     const JpegRowsDecoded& rowsDecoded = {});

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
    // Decodes at the first call (EJPEG on bad data) onto the canvas, cut to it; later calls
    // copy what the first kept.
    void Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) override;

private:
    RegularFile file_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    TJPEGPerformance performance_ = TJPEGPerformance::jpBestQuality;
    std::unique_ptr<JpegPicture> decoded_;  // the kept part, set by the first Draw
};

}  // namespace zenk
