#include "platform/Jpeg.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>

// libjpeg's header needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "display/Palette.h"
#include "platform/Files.h"
#include "platform/Halftone.h"
#include "platform/SysUtils.h"

namespace zenk {

namespace {

// A background picture is well under a megabyte; the cap only bounds what a wrong or hostile
// file can make us hold. A longer file is read cut, and decodes as one that ends early.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;
// What libjpeg may take for its whole-picture buffers (a progressive file's coefficients, the
// two-pass quantizer's pixels): a 12-megapixel progressive photo fits. Past it the library
// fails with its own error, having no backing store to spill to. With the file's bytes, a
// load and draw stays under 64 MiB whatever the file declares.
constexpr long kMaxLibraryMemory = 40L << 20;
constexpr int kQuantizedColours = 236;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp in Decompressor::Run. Only libjpeg's frames and bodies without destructors lie
// in between, so the jump skips nothing that needs cleaning up.
struct ErrorTrap {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void JumpOnError(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(common->err)->jump, 1);
}

// Warnings (a file that ends early, a corrupt marker) and trace messages are not reported.
void IgnoreMessage(j_common_ptr, int) {}

// The decompression state, released however far it got.
struct DecompressState {
    jpeg_decompress_struct cinfo{};
    DecompressState() = default;
    DecompressState(const DecompressState&) = delete;
    DecompressState& operator=(const DecompressState&) = delete;
    ~DecompressState() { jpeg_destroy_decompress(&cinfo); }
};

// A libjpeg decompressor reading from the file's bytes, whose errors become EJPEG.
class Decompressor {
public:
    explicit Decompressor(const std::vector<std::uint8_t>& file) {
        state_.cinfo.err = jpeg_std_error(&trap_.manager);
        trap_.manager.error_exit = &JumpOnError;
        trap_.manager.emit_message = &IgnoreMessage;
        Run([&file](j_decompress_ptr cinfo) {
            jpeg_create_decompress(cinfo);
            cinfo->mem->max_memory_to_use = kMaxLibraryMemory;
            jpeg_mem_src(cinfo, file.data(), static_cast<unsigned long>(file.size()));
        });
    }

    // Calls body(cinfo); a library error inside it throws EJPEG with the message number.
    // The body must hold nothing with a destructor, since an error jumps out of it.
    template <typename Body>
    void Run(Body&& body) {
        if (setjmp(trap_.jump) != 0) throw EJPEG(trap_.manager.msg_code);
        body(&state_.cinfo);
    }

    [[nodiscard]] jpeg_decompress_struct& Info() { return state_.cinfo; }

private:
    ErrorTrap trap_;
    DecompressState state_;  // after trap_, which its error manager points into
};

// A span of picture or canvas coordinates, [begin, end).
struct Span {
    std::int64_t begin = 0;
    std::int64_t end = 0;
    [[nodiscard]] std::int64_t Size() const { return end - begin; }
};

// The part of [0, size) that lands on [0, canvasSize) when put at `at`.
Span VisiblePart(std::int64_t at, std::int64_t size, std::int64_t canvasSize) {
    const std::int64_t begin = std::clamp<std::int64_t>(-at, 0, size);
    return {begin, std::clamp<std::int64_t>(canvasSize - at, begin, size)};
}

void ChooseOutput(jpeg_decompress_struct& cinfo, TJPEGPerformance performance) {
    if (performance == TJPEGPerformance::jpBestSpeed) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool quantize = grey || Host::Current().DesktopBitsPerPixel() <= 8;
    // Unquantized colour comes out as blue, green, red and a spare byte, a word a pixel: the
    // 32-bit canvas's layout and what the halftone reads fastest. The quantizers take RGB.
    if (!grey) cinfo.out_color_space = quantize ? JCS_RGB : JCS_EXT_BGRX;
    if (quantize) {
        cinfo.quantize_colors = TRUE;
        cinfo.desired_number_of_colors = kQuantizedColours;
        cinfo.two_pass_quantize = grey ? FALSE : TRUE;
        cinfo.dither_mode = JDITHER_FS;
    }
    // The picture is shown once it is whole, so a progressive file is decoded in one pass
    // (buffered_image stays off) whatever the progressive-display option says.
}

// Narrows the library's output to the kept columns, one iMCU beyond them on each side so
// that the smoothing of the chroma at the cut edges does not reach the kept pixels. Returns
// the first column that the library now puts out. The one-pass quantizer's dithering carries
// errors along a row, so a cut grey row can differ from the whole one, by a fraction of one of
// its 236 levels at most; the two-pass quantizer holds the whole picture anyway, and is not cut.
JDIMENSION CropToKept(Decompressor& jpeg, Span kept) {
    jpeg_decompress_struct& cinfo = jpeg.Info();
    if (cinfo.two_pass_quantize || kept.Size() <= 0) return 0;
    const std::int64_t margin = std::int64_t{cinfo.max_h_samp_factor} * DCTSIZE;
    auto offset = static_cast<JDIMENSION>(std::max<std::int64_t>(kept.begin - margin, 0));
    auto width = static_cast<JDIMENSION>(
        std::min<std::int64_t>(kept.end + margin, cinfo.output_width) - offset);
    if (width < cinfo.output_width)
        jpeg.Run([&](j_decompress_ptr c) { jpeg_crop_scanline(c, &offset, &width); });
    return offset;
}

// The kept part of the decoded picture: picture columns `columns` of rows `rows`, either
// colours (blue, green, red, spare) or indices into `colours`.
struct KeptPicture {
    Span columns;
    Span rows;
    bool indexed = false;
    std::unique_ptr<std::uint8_t[]> samples;   // rows top-down, SampleBytes() a pixel
    std::array<std::uint32_t, 256> colours{};  // 0x00RRGGBB, when indexed

    [[nodiscard]] int SampleBytes() const { return indexed ? 1 : 4; }
    [[nodiscard]] std::size_t RowBytes() const {
        return static_cast<std::size_t>(columns.Size()) * static_cast<std::size_t>(SampleBytes());
    }
};

void TakeColours(const jpeg_decompress_struct& cinfo, KeptPicture& decoded) {
    const bool grey = cinfo.out_color_components == 1;
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
        const std::uint32_t r = cinfo.colormap[0][i];
        const std::uint32_t g = grey ? r : cinfo.colormap[1][i];
        const std::uint32_t b = grey ? r : cinfo.colormap[2][i];
        decoded.colours[static_cast<std::size_t>(i)] = r << 16 | g << 8 | b;
    }
}

void PutBgrx(std::uint32_t rgb, std::uint8_t* target) {
    target[0] = static_cast<std::uint8_t>(rgb);
    target[1] = static_cast<std::uint8_t>(rgb >> 8);
    target[2] = static_cast<std::uint8_t>(rgb >> 16);
    target[3] = 0;
}

constexpr std::int64_t kRowsAhead = 2;
constexpr std::int64_t kCacheLine = 64;

// Puts the kept picture onto a canvas with its top-left corner at (x, y).
class Painter {
public:
    Painter(const KeptPicture& picture, const TDeviceContext& dc, std::int64_t x, std::int64_t y)
        : picture_(picture), dc_(dc), x_(x), y_(y) {
        if (!picture.indexed || dc.layout == PixelLayout::Bgrx32) return;
        // Each of the library's colours goes to its nearest palette entry once.
        for (std::size_t i = 0; i < toPalette_.size(); ++i) {
            const std::uint32_t rgb = picture.colours[i];
            toPalette_[i] = NearestPaletteIndex(static_cast<std::uint8_t>(rgb >> 16),
                                                static_cast<std::uint8_t>(rgb >> 8),
                                                static_cast<std::uint8_t>(rgb));
        }
    }

    // Paints the kept rows that land on the canvas.
    void Paint() const {
        const bool bgrx = dc_.layout == PixelLayout::Bgrx32;
        if (!picture_.indexed && !bgrx) {
            ForEachRun([](const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x,
                          std::int64_t y,
                          std::int64_t count) { HalftoneRow(bgrx, target, x, y, count); });
        } else if (!picture_.indexed) {
            ForEachRun([](const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t,
                          std::int64_t, std::int64_t count) {
                std::memcpy(target, bgrx, static_cast<std::size_t>(count) * 4);
            });
        } else if (bgrx) {
            ForEachRun([this](const std::uint8_t* index, std::uint8_t* target, std::int64_t,
                              std::int64_t, std::int64_t count) {
                for (std::int64_t i = 0; i < count; ++i, target += 4)
                    PutBgrx(picture_.colours[index[i]], target);
            });
        } else {
            ForEachRun([this](const std::uint8_t* index, std::uint8_t* target, std::int64_t,
                              std::int64_t, std::int64_t count) {
                for (std::int64_t i = 0; i < count; ++i) target[i] = toPalette_[index[i]];
            });
        }
    }

private:
    // Calls paint(samples, target, x, y, count) for each row's run of pixels that lands on the
    // canvas; (x, y) there is the run's canvas position.
    template <typename PaintRun>
    void ForEachRun(PaintRun&& paint) const {
        const std::int64_t left = x_ + picture_.columns.begin;
        const std::int64_t top = y_ + picture_.rows.begin;
        const Span columns = VisiblePart(left, picture_.columns.Size(), dc_.width);
        const Span visibleRows = VisiblePart(top, picture_.rows.Size(), dc_.height);
        const std::int64_t pixelBytes = dc_.layout == PixelLayout::Bgrx32 ? 4 : 1;
        if (columns.Size() <= 0) return;
        const auto rowBytes = static_cast<std::int64_t>(picture_.RowBytes());
        const std::int64_t runBytes = columns.Size() * picture_.SampleBytes();
        for (std::int64_t row = visibleRows.begin; row < visibleRows.end; ++row) {
            const std::uint8_t* samples =
                picture_.samples.get() + row * rowBytes + columns.begin * picture_.SampleBytes();
            // The decode has pushed the kept rows out to the outer caches by now; asking for
            // a run a few rows ahead keeps the painting from waiting on each.
            if (row + kRowsAhead < visibleRows.end)
                for (std::int64_t at = 0; at < runBytes; at += kCacheLine)
                    __builtin_prefetch(samples + kRowsAhead * rowBytes + at);
            std::uint8_t* target =
                dc_.bits + (top + row) * dc_.pitch + (left + columns.begin) * pixelBytes;
            paint(samples, target, left + columns.begin, top + row, columns.Size());
        }
    }

    const KeptPicture& picture_;
    const TDeviceContext& dc_;
    std::int64_t x_;
    std::int64_t y_;
    std::array<std::uint8_t, 256> toPalette_{};  // for indices onto an 8-bit canvas
};

// Reads the rows up to the kept part's last into the kept picture (straight into it when the
// library puts out just the kept columns). Rows below are never read and the decompressor is
// destroyed unfinished, instead of jpeg_abort_decompress or reading on to
// jpeg_finish_decompress: what is shown is the same, without the time and memory (and the
// errors) of the part that nobody sees.
void ReadKeptRows(j_decompress_ptr cinfo, JSAMPLE* row, JDIMENSION firstColumn,
                  KeptPicture& decoded) {
    const std::size_t keptBytes = decoded.RowBytes();
    if (keptBytes == 0) return;
    const JSAMPLE* kept = row + static_cast<std::size_t>(decoded.columns.begin - firstColumn) *
                                    static_cast<std::size_t>(decoded.SampleBytes());
    const bool whole = decoded.columns.begin == firstColumn &&
                       decoded.columns.Size() == std::int64_t{cinfo->output_width};
    std::uint8_t* target = decoded.samples.get();
    while (cinfo->output_scanline < decoded.rows.end) {
        const bool keep = cinfo->output_scanline >= decoded.rows.begin;
        JSAMPROW into = keep && whole ? target : row;
        jpeg_read_scanlines(cinfo, &into, 1);
        if (!keep) continue;
        if (!whole) std::memcpy(target, kept, keptBytes);
        target += keptBytes;
    }
}

// Decodes the part of the file that lands on a canvas of the DC's size with the picture's
// top-left corner at (x, y) into `decoded`.
void Decode(const std::vector<std::uint8_t>& file, TJPEGPerformance performance,
            const TDeviceContext& dc, std::int64_t x, std::int64_t y, KeptPicture& decoded) {
    Decompressor jpeg(file);
    jpeg.Run([performance](j_decompress_ptr cinfo) {
        jpeg_read_header(cinfo, TRUE);
        ChooseOutput(*cinfo, performance);
        jpeg_start_decompress(cinfo);
    });
    const jpeg_decompress_struct& cinfo = jpeg.Info();
    decoded.columns = VisiblePart(x, cinfo.output_width, dc.width);
    decoded.rows = VisiblePart(y, cinfo.output_height, dc.height);
    decoded.indexed = cinfo.quantize_colors != FALSE;
    if (decoded.indexed) TakeColours(cinfo, decoded);
    // Every kept row is read before the picture is used, so the bytes need no clearing.
    decoded.samples = std::make_unique_for_overwrite<std::uint8_t[]>(
        decoded.RowBytes() * static_cast<std::size_t>(decoded.rows.Size()));
    const JDIMENSION firstColumn = CropToKept(jpeg, decoded.columns);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) *
                             static_cast<std::size_t>(cinfo.output_components));
    jpeg.Run([&](j_decompress_ptr c) { ReadKeptRows(c, row.data(), firstColumn, decoded); });
}

}  // namespace

struct TJPEGImage::Decoded : KeptPicture {};

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromFile(const std::string& fileName) {
    std::vector<std::uint8_t> file = ReadFileBytes(fileName, kMaxFileBytes);
    std::int32_t width = 0;
    std::int32_t height = 0;
    // An empty file is taken as it is; decoding it at the first Draw gives the library's error.
    if (!file.empty()) {
        Decompressor jpeg(file);
        jpeg.Run([](j_decompress_ptr cinfo) { jpeg_read_header(cinfo, TRUE); });
        width = static_cast<std::int32_t>(jpeg.Info().image_width);
        height = static_cast<std::int32_t>(jpeg.Info().image_height);
    }
    file_ = std::move(file);
    width_ = width;
    height_ = height;
    decoded_.reset();
}

std::int32_t TJPEGImage::Width() const { return width_; }
std::int32_t TJPEGImage::Height() const { return height_; }

void TJPEGImage::Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) {
    const TDeviceContext& dc = *canvas.Handle();
    if (!decoded_) {
        auto decoded = std::make_unique<Decoded>();
        Decode(file_, performance_, dc, x, y, *decoded);
        decoded_ = std::move(decoded);
        file_ = {};
    }
    // Painted once the whole part is decoded: painting each row as it came, between the
    // library's rows, measured slower than this second pass over the kept picture.
    Painter(*decoded_, dc, x, y).Paint();
}

}  // namespace zenk
