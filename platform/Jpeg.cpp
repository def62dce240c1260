// SPDX-License-Identifier: Zlib
#include "platform/Jpeg.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <version>

// libjpeg's header needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "display/Palette.h"
#include "platform/Files.h"
#include "platform/Halftone.h"
#include "platform/SysUtils.h"
#include "platform/System.h"

namespace zenk {

namespace {

constexpr int kQuantizedColours = 236;
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
// Rows skipped a call at a time below the kept part, in iMCU rows: between calls the decode
// stops once the data has run out, and each call costs at most one iMCU row decoded in full.
constexpr JDIMENSION kSkipIMcuRows = 64;

// An array that is written before it is read, so left unset. Emscripten's library (Debian's
// 3.1.6) lacks make_unique_for_overwrite.
template <typename T>
std::unique_ptr<T[]> UnsetArray(std::size_t count) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<T[]>(count);
#else
    return std::unique_ptr<T[]>(new T[count]);
#endif
}

#if defined(__MINGW64__)
// mingw-w64's setjmp records its frame, so that longjmp unwinds through Windows' exception
// machinery, which runs the handlers of the C++ frames it crosses; the jump here must only jump.
#undef setjmp
#define setjmp(buffer) _setjmp((buffer), nullptr)
#endif

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp in Decompressor::Run. Only libjpeg's frames and bodies without destructors lie
// in between, so the jump skips nothing that needs cleaning up.
struct ErrorTrap {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char warning[JMSG_LENGTH_MAX] = {};  // the first warning's text, "" while there is none
};

[[noreturn]] void JumpOnError(j_common_ptr common) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(common->err)->jump, 1);
}

[[noreturn]] void Fail(j_common_ptr common, int code, int parameter = 0) {
    common->err->msg_code = code;
    common->err->msg_parm.i[0] = parameter;
    (*common->err->error_exit)(common);
    std::abort();  // error_exit does not return
}

// Of the warnings (a file that ends early, a corrupt marker) the first is kept: a corrupt file
// may warn thousands of times. Trace messages are not reported.
void KeepFirstWarning(j_common_ptr common, int level) {
    char* const warning = reinterpret_cast<ErrorTrap*>(common->err)->warning;
    if (level < 0 && warning[0] == '\0') (*common->err->format_message)(common, warning);
}

void Warn(j_common_ptr common, int code) {
    common->err->msg_code = code;
    (*common->err->emit_message)(common, -1);
}

// The library's source of bytes: the input's bytes as they are, or the file's read a chunk at
// a time. Past the end it hands out an end marker, as the library's own sources do, and
// remembers that the data has run out.
struct Source {
    jpeg_source_mgr manager{};
    JpegInput input;
    std::uint64_t offset = 0;  // of the next byte to hand out
    bool ended = false;
    std::unique_ptr<JOCTET[]> chunk;  // for a file
    std::string readError;            // the system's reason when reading the file failed

    explicit Source(const JpegInput& from) : input(from) {
        if (input.File() != nullptr) chunk = UnsetArray<JOCTET>(kReadChunk);
    }
};

Source& SourceOf(j_decompress_ptr cinfo) { return *reinterpret_cast<Source*>(cinfo->src); }

// Points the library at the next bytes; returns how many, 0 at the end.
std::size_t NextBytes(j_decompress_ptr cinfo, Source& source) {
    const std::span<const std::uint8_t> bytes = source.input.Bytes();
    if (source.input.File() == nullptr) {
        const std::uint64_t at = std::min<std::uint64_t>(source.offset, bytes.size());
        source.manager.next_input_byte = bytes.data() + at;
        source.offset = bytes.size();
        return bytes.size() - at;
    }
    const std::optional<std::size_t> got = source.input.File()->ReadAt(
        source.offset, {source.chunk.get(), kReadChunk}, &source.readError);
    if (!got) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_FILE_READ);
    source.manager.next_input_byte = source.chunk.get();
    source.offset += *got;
    return *got;
}

void StartSource(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr cinfo) {
    static constexpr JOCTET kEnd[] = {0xFF, JPEG_EOI};
    Source& source = SourceOf(cinfo);
    const bool atStart = source.offset == 0;
    source.manager.bytes_in_buffer = NextBytes(cinfo, source);
    if (source.manager.bytes_in_buffer > 0) return TRUE;
    if (atStart) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_INPUT_EMPTY);
    // As the library's own sources do, it warns of the early end before the end marker.
    Warn(reinterpret_cast<j_common_ptr>(cinfo), JWRN_JPEG_EOF);
    source.ended = true;
    source.manager.next_input_byte = kEnd;
    source.manager.bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

// Skipped bytes beyond those in hand are never read.
void SkipSource(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    Source& source = SourceOf(cinfo);
    const auto skip = static_cast<std::size_t>(count);
    if (skip <= source.manager.bytes_in_buffer) {
        source.manager.next_input_byte += skip;
        source.manager.bytes_in_buffer -= skip;
        return;
    }
    source.offset += skip - source.manager.bytes_in_buffer;
    source.manager.bytes_in_buffer = 0;
}

void EndSource(j_decompress_ptr) {}

// Adds up the work of the scans of a file with more than one, as the library starts each;
// past the budget the decode fails.
struct ScanLimit {
    jpeg_progress_mgr manager{};
    int scan = 0;
    std::uint64_t work = 0;
};

std::uint64_t Blocks(const jpeg_component_info& component) {
    return std::uint64_t{component.width_in_blocks} * component.height_in_blocks;
}

void CountScans(j_common_ptr common) {
    const auto cinfo = reinterpret_cast<j_decompress_ptr>(common);
    ScanLimit& limit = *reinterpret_cast<ScanLimit*>(cinfo->progress);
    if (cinfo->input_scan_number == limit.scan || !jpeg_has_multiple_scans(cinfo)) return;
    limit.scan = cinfo->input_scan_number;
    std::uint64_t pictureBlocks = 0;
    for (int i = 0; i < cinfo->num_components; ++i) pictureBlocks += Blocks(cinfo->comp_info[i]);
    // The library has checked a progressive scan's band by now; a sequential scan decodes all
    // of each block whatever its header says.
    const int band = cinfo->progressive_mode != FALSE ? cinfo->Se - cinfo->Ss + 1 : DCTSIZE2;
    const std::uint64_t blockWork = static_cast<std::uint64_t>(band) + kJpegBlockVisitWork;
    for (int i = 0; i < cinfo->comps_in_scan; ++i)
        limit.work += Blocks(*cinfo->cur_comp_info[i]) * blockWork;
    if (limit.work > kMaxJpegScanWork * pictureBlocks)
        Fail(common, JERR_BAD_SCAN_SCRIPT, limit.scan);
}

// The decompression state, released however far it got.
struct DecompressState {
    jpeg_decompress_struct cinfo{};
    DecompressState() = default;
    DecompressState(const DecompressState&) = delete;
    DecompressState& operator=(const DecompressState&) = delete;
    ~DecompressState() { jpeg_destroy_decompress(&cinfo); }
};

// A libjpeg decompressor reading the input, whose errors become EJPEG.
class Decompressor {
public:
    explicit Decompressor(const JpegInput& input) : source_(input) {
        state_.cinfo.err = jpeg_std_error(&trap_.manager);
        trap_.manager.error_exit = &JumpOnError;
        trap_.manager.emit_message = &KeepFirstWarning;
        source_.manager.init_source = &StartSource;
        source_.manager.fill_input_buffer = &FillSource;
        source_.manager.skip_input_data = &SkipSource;
        source_.manager.resync_to_restart = &jpeg_resync_to_restart;
        source_.manager.term_source = &EndSource;
        limit_.manager.progress_monitor = &CountScans;
        Run([this](j_decompress_ptr cinfo) {
            jpeg_create_decompress(cinfo);
            cinfo->mem->max_memory_to_use = kMaxJpegLibraryMemory;
            cinfo->src = &source_.manager;
            cinfo->progress = &limit_.manager;
        });
    }

    // Calls body(cinfo); a library error inside it throws EJPEG with the message number, and
    // as its cause the system's reason for a failed read, else the library's words. The body
    // must hold nothing with a destructor, since an error jumps out of it.
    template <typename Body>
    void Run(Body&& body) {
        if (setjmp(trap_.jump) != 0) {
            char words[JMSG_LENGTH_MAX] = {};
            (*trap_.manager.format_message)(reinterpret_cast<j_common_ptr>(&state_.cinfo), words);
            throw EJPEG(trap_.manager.msg_code,
                        source_.readError.empty() ? std::string(words) : source_.readError);
        }
        body(&state_.cinfo);
    }

    [[nodiscard]] jpeg_decompress_struct& Info() { return state_.cinfo; }
    [[nodiscard]] std::string FirstWarning() const { return trap_.warning; }
    // Whether the library has read all there is: past the data's end, or up to the end
    // marker. A scan that has run into the end marker fills its remaining blocks with zeros
    // and reads nothing more.
    [[nodiscard]] bool ReadAll() {
        return source_.ended || state_.cinfo.unread_marker == JPEG_EOI ||
               jpeg_input_complete(&state_.cinfo) != FALSE;
    }

private:
    ErrorTrap trap_;
    Source source_;
    ScanLimit limit_;
    DecompressState state_;  // last: it points into the members above
};

// The part of [0, size) that lands on [0, canvasSize) when put at `at`.
JpegSpan VisiblePart(std::int64_t at, std::int64_t size, std::int64_t canvasSize) {
    const std::int64_t begin = std::clamp<std::int64_t>(-at, 0, size);
    return {begin, std::clamp<std::int64_t>(canvasSize - at, begin, size)};
}

// A file of printer's inks, which the library puts out only as CMYK (converting YCCK itself).
bool OfInks(const jpeg_decompress_struct& cinfo) {
    return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

void ChooseOutput(jpeg_decompress_struct& cinfo, const JpegOutput& output) {
    if (output.fast) {
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
    }
    // Inks come out as four bytes a pixel, made colours in place (InksToBgrx); the library's
    // quantizers take only its own RGB, so inks stay 24-bit colour, halftoned like any other.
    if (OfInks(cinfo)) {
        cinfo.out_color_space = JCS_CMYK;
        return;
    }
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool quantize = grey || output.colours == JpegColours::Quantized;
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

// The two-pass quantizer decodes every row in its first pass, inside jpeg_start_decompress;
// the library cannot skip rows of its second.
bool TwoPass(const jpeg_decompress_struct& cinfo) {
    return cinfo.quantize_colors != FALSE && cinfo.two_pass_quantize != FALSE;
}

// Narrows the library's output to the kept columns, one iMCU beyond them on each side so
// that the smoothing of the chroma at the cut edges does not reach the kept pixels. Returns
// the first column that the library now puts out. The one-pass quantizer's dithering carries
// errors along a row, so a cut grey row can differ from the whole one, by a fraction of one of
// its 236 levels at most; the two-pass quantizer holds the whole picture anyway, and is not cut.
JDIMENSION CropToKept(Decompressor& jpeg, JpegSpan kept) {
    jpeg_decompress_struct& cinfo = jpeg.Info();
    if (TwoPass(cinfo) || kept.Size() <= 0) return 0;
    const std::int64_t margin = std::int64_t{cinfo.max_h_samp_factor} * DCTSIZE;
    auto offset = static_cast<JDIMENSION>(std::max<std::int64_t>(kept.begin - margin, 0));
    auto width = static_cast<JDIMENSION>(
        std::min<std::int64_t>(kept.end + margin, cinfo.output_width) - offset);
    if (width < cinfo.output_width)
        jpeg.Run([&](j_decompress_ptr c) { jpeg_crop_scanline(c, &offset, &width); });
    return offset;
}

void TakeColours(const jpeg_decompress_struct& cinfo, JpegPicture& decoded) {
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
    Painter(const JpegPicture& picture, const TDeviceContext& dc, std::int64_t x, std::int64_t y)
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

    // Paints the kept rows `rows` (counted from the kept part's first) that land on the canvas.
    void Paint(JpegSpan rows) const {
        const bool bgrx = dc_.layout == PixelLayout::Bgrx32;
        if (!picture_.indexed && !bgrx) {
            ForEachRun(rows, [](const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t x,
                                std::int64_t y,
                                std::int64_t count) { HalftoneRow(bgrx, target, x, y, count); });
        } else if (!picture_.indexed) {
            ForEachRun(rows, [](const std::uint8_t* bgrx, std::uint8_t* target, std::int64_t,
                                std::int64_t, std::int64_t count) {
                std::memcpy(target, bgrx, static_cast<std::size_t>(count) * 4);
            });
        } else if (bgrx) {
            ForEachRun(rows, [this](const std::uint8_t* index, std::uint8_t* target, std::int64_t,
                                    std::int64_t, std::int64_t count) {
                for (std::int64_t i = 0; i < count; ++i, target += 4)
                    PutBgrx(picture_.colours[index[i]], target);
            });
        } else {
            ForEachRun(rows, [this](const std::uint8_t* index, std::uint8_t* target, std::int64_t,
                                    std::int64_t, std::int64_t count) {
                for (std::int64_t i = 0; i < count; ++i) target[i] = toPalette_[index[i]];
            });
        }
    }

private:
    // Calls paint(samples, target, x, y, count) for each row's run of pixels that lands on the
    // canvas; (x, y) there is the run's canvas position.
    template <typename PaintRun>
    void ForEachRun(JpegSpan rows, PaintRun&& paint) const {
        const std::int64_t left = x_ + picture_.columns.begin;
        const std::int64_t top = y_ + picture_.rows.begin;
        const JpegSpan columns = VisiblePart(left, picture_.columns.Size(), dc_.width);
        const JpegSpan visible = VisiblePart(top, picture_.rows.Size(), dc_.height);
        const JpegSpan visibleRows{std::max(visible.begin, rows.begin),
                                   std::min(visible.end, rows.end)};
        const std::int64_t pixelBytes = BytesPerPixel(dc_.layout);
        if (columns.Size() <= 0) return;
        const auto rowBytes = static_cast<std::int64_t>(picture_.RowBytes());
        const std::int64_t runBytes = columns.Size() * picture_.SampleBytes();
        for (std::int64_t row = visibleRows.begin; row < visibleRows.end; ++row) {
            const std::uint8_t* samples =
                picture_.samples.get() + row * rowBytes + columns.begin * picture_.SampleBytes();
            // A later Draw finds the kept rows in the outer caches or memory; asking for a run
            // a few rows ahead keeps the painting from waiting on each.
            if (row + kRowsAhead < visibleRows.end)
                for (std::int64_t at = 0; at < runBytes; at += kCacheLine)
                    __builtin_prefetch(samples + kRowsAhead * rowBytes + at);
            std::uint8_t* target =
                dc_.bits + (top + row) * dc_.pitch + (left + columns.begin) * pixelBytes;
            paint(samples, target, left + columns.begin, top + row, columns.Size());
        }
    }

    const JpegPicture& picture_;
    const TDeviceContext& dc_;
    std::int64_t x_;
    std::int64_t y_;
    std::array<std::uint8_t, 256> toPalette_{};  // for indices onto an 8-bit canvas
};

// Moves on to row `end` without keeping the rows passed. The library's skip is never asked to
// reach the last row: skipping to the bottom marks the input as ended without reading the rest.
void PassRows(j_decompress_ptr cinfo, JDIMENSION end, JSAMPROW row) {
    const JDIMENSION skipTo = std::min(end, cinfo->output_height - 1);
    if (!TwoPass(*cinfo) && cinfo->output_scanline < skipTo)
        jpeg_skip_scanlines(cinfo, skipTo - cinfo->output_scanline);
    while (cinfo->output_scanline < end) jpeg_read_scanlines(cinfo, &row, 1);
}

// Turns `count` pixels of inks (cyan, magenta, yellow, black) into blue, green, red and a spare
// 0, in place: each channel is the light that its ink and the black let through. Adobe's files
// store 255 - ink, the light itself.
void InksToBgrx(std::uint8_t* pixels, std::int64_t count, bool adobe) {
    const unsigned flip = adobe ? 0 : 255;
    for (std::int64_t i = 0; i < count; ++i, pixels += 4) {
        const unsigned black = flip ^ pixels[3];
        const auto light = [&](int ink) {
            return static_cast<std::uint8_t>(((flip ^ pixels[ink]) * black + 127) / 255);
        };
        const std::uint8_t red = light(0);
        pixels[0] = light(2);
        pixels[1] = light(1);
        pixels[2] = red;
        pixels[3] = 0;
    }
}

// Reads the kept rows into the kept picture (straight into it when the library puts out just
// the kept columns), passing the rows above them.
void ReadKeptRows(j_decompress_ptr cinfo, JSAMPLE* row, JDIMENSION firstColumn,
                  JpegPicture& decoded) {
    const std::size_t keptBytes = decoded.RowBytes();
    if (keptBytes == 0) return;
    PassRows(cinfo, static_cast<JDIMENSION>(decoded.rows.begin), row);
    const JSAMPLE* kept = row + static_cast<std::size_t>(decoded.columns.begin - firstColumn) *
                                    static_cast<std::size_t>(decoded.SampleBytes());
    const bool whole = decoded.columns.begin == firstColumn &&
                       decoded.columns.Size() == std::int64_t{cinfo->output_width};
    const bool inks = cinfo->out_color_space == JCS_CMYK;
    std::uint8_t* target = decoded.samples.get();
    while (cinfo->output_scanline < decoded.rows.end) {
        JSAMPROW into = whole ? target : row;
        jpeg_read_scanlines(cinfo, &into, 1);
        if (!whole) std::memcpy(target, kept, keptBytes);
        if (inks) InksToBgrx(target, decoded.columns.Size(), cinfo->saw_Adobe_marker != FALSE);
        target += keptBytes;
    }
}

// Reads the file on to its end marker after the kept rows, for the errors that lie below
// them, skipping the rows where the library can, and stops as soon as the library has read all
// there is: nothing after that can fail.
void ReadToTheEnd(Decompressor& jpeg, JSAMPROW row) {
    j_decompress_ptr cinfo = &jpeg.Info();
    if (TwoPass(*cinfo)) {
        // The first pass has read the scan; what is left are the markers after it.
        while (!jpeg.ReadAll()) jpeg_consume_input(cinfo);
        return;
    }
    const JDIMENSION last = cinfo->output_height - 1;
    const JDIMENSION step = kSkipIMcuRows * static_cast<JDIMENSION>(cinfo->max_v_samp_factor) *
                            static_cast<JDIMENSION>(DCTSIZE);
    while (!jpeg.ReadAll() && cinfo->output_scanline < last)
        PassRows(cinfo, std::min(last, cinfo->output_scanline + step), row);
    if (jpeg.ReadAll()) return;
    PassRows(cinfo, cinfo->output_height, row);
    jpeg_finish_decompress(cinfo);
}

// One line on stderr, "<program>: <file>: <warning>", as command-line tools report.
void TellWarning(const std::string& fileName, const std::string& warning) {
    if (warning.empty()) return;
    const std::string program = ParamStr(0);
    std::fprintf(stderr, "%s: %s: %s\n", program.substr(ExtractFilePath(program).size()).c_str(),
                 fileName.c_str(), warning.c_str());
}

}  // namespace

JpegSize ReadJpegSize(const JpegInput& input) {
    Decompressor jpeg(input);
    try {
        jpeg.Run([](j_decompress_ptr cinfo) { jpeg_read_header(cinfo, TRUE); });
    } catch (const EJPEG& error) {
        if (error.Code() == JERR_INPUT_EMPTY) return {};
        throw;
    }
    return {static_cast<std::int32_t>(jpeg.Info().image_width),
            static_cast<std::int32_t>(jpeg.Info().image_height)};
}

JpegPicture DecodeJpeg(const JpegInput& input, const JpegOutput& output, const JpegWindow& window) {
    Decompressor jpeg(input);
    jpeg.Run([&output](j_decompress_ptr cinfo) {
        jpeg_read_header(cinfo, TRUE);
        ChooseOutput(*cinfo, output);
        jpeg_start_decompress(cinfo);
    });
    const jpeg_decompress_struct& cinfo = jpeg.Info();
    JpegPicture decoded;
    decoded.columns = VisiblePart(window.x, cinfo.output_width, window.canvasWidth);
    decoded.rows = VisiblePart(window.y, cinfo.output_height, window.canvasHeight);
    decoded.indexed = cinfo.quantize_colors != FALSE;
    if (decoded.indexed) TakeColours(cinfo, decoded);
    // Every kept row is read before the picture is used, so the bytes need no clearing.
    decoded.samples = UnsetArray<std::uint8_t>(decoded.RowBytes() *
                                               static_cast<std::size_t>(decoded.rows.Size()));
    const JDIMENSION firstColumn = CropToKept(jpeg, decoded.columns);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(cinfo.output_width) *
                             static_cast<std::size_t>(cinfo.output_components));
    jpeg.Run([&](j_decompress_ptr c) {
        ReadKeptRows(c, row.data(), firstColumn, decoded);
        ReadToTheEnd(jpeg, row.data());
    });
    decoded.warning = jpeg.FirstWarning();
    return decoded;
}

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::LoadFromFile(const std::string& fileName) {
    RegularFile file = OpenRegularFile(fileName);
    const JpegSize size = ReadJpegSize(JpegInput(file));
    file_ = std::move(file);
    fileName_ = fileName;
    width_ = size.width;
    height_ = size.height;
    decoded_.reset();
}

std::int32_t TJPEGImage::Width() const { return width_; }
std::int32_t TJPEGImage::Height() const { return height_; }

void TJPEGImage::Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) {
    const TDeviceContext& dc = *canvas.Handle();
    if (!decoded_) {
        const JpegOutput output{Host::Current().DesktopBitsPerPixel() <= 8
                                    ? JpegColours::Quantized
                                    : JpegColours::TrueColour,
                                performance_ == TJPEGPerformance::jpBestSpeed};
        // The canvas is painted only once the whole file has decoded, so a decode that fails
        // leaves it as it was. The file is read again here and may have changed since
        // LoadFromFile.
        decoded_ = std::make_unique<JpegPicture>(
            DecodeJpeg(JpegInput(file_), output, {x, y, dc.width, dc.height}));
        file_ = {};
        TellWarning(fileName_, decoded_->warning);
    }
    Painter(*decoded_, dc, x, y).Paint({0, decoded_->rows.Size()});
}

}  // namespace zenk
