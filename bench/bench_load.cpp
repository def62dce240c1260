// SPDX-License-Identifier: Zlib
// Loading pictures. bmp_vs_sdl: TBitmap::LoadFromFile of the game's 64 x 48 ship and of a
// 640 x 480 8-bit picture made here, against SDL_LoadBMP of the same files (the geometric
// mean of the two ratios). jpeg_vs_libjpeg: the game's 640 x 480 background loaded with
// TJPEGImage and drawn onto a 640 x 480 canvas that keeps 32-bit colour, on a 32-bit desktop,
// against libjpeg decoding the same file into 32-bit pixels (blue, green, red, spare) with the
// library's defaults: one decode to one output on both sides. Both pairs' pixels are compared
// first, as red, green and blue bytes. The game itself draws the background onto its 8-bit
// bitmap, which halftones the colours into the palette: that load is timed as a row of its
// own, and the halftone alone gives the figure jpeg_halftone_us.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "bench/BenchSupport.h"
#include "display/Palette.h"
#include "game/DataFiles.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Halftone.h"
#include "platform/Jpeg.h"
#include "tools/pictures/BmpWriter.h"

namespace zenk::bench {
namespace {

// 640 x 480, 8 bits a pixel in the display palette, rows bottom-up as most files have them.
const std::string& PictureFile() {
    static const std::string path = [] {
        pictures::IndexImage image{kPageWidth, kPageHeight, {}};
        for (std::int32_t y = 0; y < kPageHeight; ++y)
            for (std::int32_t x = 0; x < kPageWidth; ++x)
                image.indices.push_back(CubeIndex(x / 16 % 6, y / 16 % 6, (x + y) / 96 % 6));
        pictures::BmpFields fields;
        fields.width = kPageWidth;
        fields.height = kPageHeight;
        fields.bitsPerPixel = 8;
        fields.palette.assign(DisplayPalette().begin(), DisplayPalette().end());
        fields.pixels = pictures::PackIndices(image, 8, false);
        const std::string made = ScratchFolder() + "/picture.bmp";
        WriteFileBytes(made, pictures::WriteBmp(fields));
        return made;
    }();
    return path;
}

void LoadOurs(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    Stamp(state);
}

void LoadSdl(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        SDL_Surface* surface = SDL_LoadBMP(file.c_str());
        if (surface == nullptr) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::DoNotOptimize(surface->pixels);
        SDL_FreeSurface(surface);
    }
    Stamp(state);
}

void BM_LoadShip_Ours(benchmark::State& state) { LoadOurs(state, DataFile(kShipFile)); }
void BM_LoadShip_Sdl(benchmark::State& state) { LoadSdl(state, DataFile(kShipFile)); }
void BM_LoadPicture_Ours(benchmark::State& state) { LoadOurs(state, PictureFile()); }
void BM_LoadPicture_Sdl(benchmark::State& state) { LoadSdl(state, PictureFile()); }

// A 640 x 480 canvas that keeps 32-bit colour: a bitmap loaded from a 24-bit file.
const std::string& ColourCanvasFile() {
    static const std::string path = [] {
        const std::string made = ScratchFolder() + "/canvas.bmp";
        WriteFileBytes(made, pictures::EncodeBmp24(pictures::RgbImage(kPageWidth, kPageHeight)));
        return made;
    }();
    return path;
}

// The background loaded and drawn onto the canvas, as TJPEGImage does on a 32-bit desktop.
void DrawBackground(TBitmap& canvas) {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(DataFile(kBackgroundFile));
    canvas.Canvas()->Draw(0, 0, jpeg);
}

void BM_Jpeg_Ours(benchmark::State& state) {
    HeadlessHost host;
    host.SetDesktopBitsPerPixel(32);
    TBitmap canvas;
    canvas.LoadFromFile(ColourCanvasFile());
    for (auto _ : state) {
        DrawBackground(canvas);
        benchmark::DoNotOptimize(canvas.ScanLine(0));
    }
    Stamp(state);
}

// The game's own load: onto its 8-bit bitmap, halftoned.
void BM_Jpeg_GamePage(benchmark::State& state) {
    LoadJpegOntoPage(state, DataFile(kBackgroundFile));
}

// The halftone alone: the decoded background's rows onto an 8-bit page, as the game's load
// paints them.
void BM_Jpeg_Halftone(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(DataFile(kBackgroundFile), SIZE_MAX);
    const JpegPicture picture =
        DecodeJpeg(JpegInput(bytes), JpegOutput{}, JpegWindow{0, 0, kPageWidth, kPageHeight});
    std::vector<std::uint8_t> page(static_cast<std::size_t>(kPageWidth) * kPageHeight);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kPageHeight; ++y)
            HalftoneRow(picture.samples.get() + picture.RowBytes() * static_cast<std::size_t>(y),
                        page.data() + static_cast<std::size_t>(kPageWidth) * y, 0, y, kPageWidth);
        benchmark::ClobberMemory();
    }
}

// libjpeg's errors end the decode through a jump back here.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}

// The whole file read, then decoded at full scale into 32-bit pixels: blue, green, red, spare.
bool DecodeWithLibjpeg(const std::string& file, std::vector<JSAMPLE>& bgrx) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(file, SIZE_MAX);
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpBack;
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * 4;
    bgrx.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPLE* row = bgrx.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void BM_Jpeg_Libjpeg(benchmark::State& state) {
    std::vector<JSAMPLE> bgrx;
    for (auto _ : state) {
        if (!DecodeWithLibjpeg(DataFile(kBackgroundFile), bgrx)) {
            state.SkipWithError("libjpeg failed");
            break;
        }
        benchmark::DoNotOptimize(bgrx.data());
    }
    Stamp(state);
}

BENCHMARK(BM_LoadShip_Ours);
BENCHMARK(BM_LoadShip_Sdl);
BENCHMARK(BM_LoadPicture_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPicture_Sdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Libjpeg)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_GamePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Halftone)->Unit(benchmark::kMicrosecond);

// --- what each side leaves, for the checks ---

// The bitmap's pixels as red, green, blue bytes, whichever layout it keeps them in.
std::vector<std::uint8_t> RgbOf(const TBitmap& bitmap) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{3} * static_cast<std::size_t>(bitmap.Width() * bitmap.Height()));
    const bool indexed = bitmap.Layout() == PixelLayout::Indexed8;
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
            const std::uint8_t* bgrx = row + std::ptrdiff_t{4} * x;
            const std::uint32_t colour =
                indexed ? bitmap.Palette()[row[x]]
                        : std::uint32_t{bgrx[2]} << 16 | std::uint32_t{bgrx[1]} << 8 | bgrx[0];
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(colour >> 16),
                        static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour)});
        }
    }
    return rgb;
}

// Both files decoded, in one format: the picture's 8-bit indices through each side's palette.
Outputs BmpVersusSdlPixels() {
    Outputs outputs;
    for (const std::string& file : {DataFile(kShipFile), PictureFile()}) {
        TBitmap bitmap;
        bitmap.LoadFromFile(file);
        const std::vector<std::uint8_t> ours = RgbOf(bitmap);
        outputs.ours.insert(outputs.ours.end(), ours.begin(), ours.end());
        SDL_Surface* surface = SDL_LoadBMP(file.c_str());
        if (surface == nullptr) return {};
        const std::vector<std::uint8_t> peer = Rgb24(*surface);
        SDL_FreeSurface(surface);
        outputs.peer.insert(outputs.peer.end(), peer.begin(), peer.end());
    }
    return outputs;
}

// The background decoded by both, as each side's timed run leaves it: ours on the canvas,
// libjpeg's in its 32-bit pixels, each brought to red, green, blue (the spare bytes differ).
Outputs JpegVersusLibjpegPixels() {
    Outputs outputs;
    {
        HeadlessHost host;
        host.SetDesktopBitsPerPixel(32);
        TBitmap canvas;
        canvas.LoadFromFile(ColourCanvasFile());
        DrawBackground(canvas);
        outputs.ours = RgbOf(canvas);
    }
    std::vector<JSAMPLE> bgrx;
    if (!DecodeWithLibjpeg(DataFile(kBackgroundFile), bgrx)) return outputs;
    for (std::size_t i = 0; i + 4 <= bgrx.size(); i += 4)
        outputs.peer.insert(outputs.peer.end(), {bgrx[i + 2], bgrx[i + 1], bgrx[i]});
    return outputs;
}

// The geometric mean of the ship's ratio and the picture's.
Ratio BmpVersusSdl() {
    return {"bmp_vs_sdl",
            [](const RunTimes& times) {
                const double ship = times.PairedQuotient("BM_LoadShip_Sdl", "BM_LoadShip_Ours");
                const double picture =
                    times.PairedQuotient("BM_LoadPicture_Sdl", "BM_LoadPicture_Ours");
                return std::sqrt(ship * picture);
            },
            BmpVersusSdlPixels};
}

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    using namespace zenk::bench;
    StartSdlVideo();
    const int result = RunAndPrintRatios(
        argc, argv,
        {BmpVersusSdl(),
         PeerOverOurs("jpeg_vs_libjpeg", "BM_Jpeg_Ours", "BM_Jpeg_Libjpeg",
                      JpegVersusLibjpegPixels),
         {"jpeg_halftone_us",
          [](const RunTimes& times) { return times.Seconds("BM_Jpeg_Halftone") * 1e6; },
          {},
          "figure"}});
    SDL_Quit();
    return result;
}
