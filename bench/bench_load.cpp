// Loading pictures. bmp_vs_sdl: TBitmap::LoadFromFile of the game's 64 x 48 ship and of a
// 640 x 480 8-bit picture made here, against SDL_LoadBMP of the same files (the geometric
// mean of the two ratios). jpeg_vs_libjpeg: the game's 640 x 480 background loaded with
// TJPEGImage and drawn onto its 640 x 480 bitmap on a 32-bit desktop, against a bare libjpeg
// decode of the same file to RGB with the library's defaults.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <vector>

#include "bench/BenchSupport.h"
#include "display/Palette.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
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
        pictures::WriteFileBytes(made, pictures::WriteBmp(fields));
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

void BM_LoadShip_Ours(benchmark::State& state) { LoadOurs(state, DataFile("Ladja.bmp")); }
void BM_LoadShip_Sdl(benchmark::State& state) { LoadSdl(state, DataFile("Ladja.bmp")); }
void BM_LoadPicture_Ours(benchmark::State& state) { LoadOurs(state, PictureFile()); }
void BM_LoadPicture_Sdl(benchmark::State& state) { LoadSdl(state, PictureFile()); }

void BM_Jpeg_Ours(benchmark::State& state) {
    HeadlessHost host;
    host.SetDesktopBitsPerPixel(32);
    TBitmap background;
    background.SetWidth(kPageWidth);
    background.SetHeight(kPageHeight);
    for (auto _ : state) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(DataFile("Ozadje.jpg"));
        background.Canvas()->Draw(0, 0, jpeg);
        benchmark::DoNotOptimize(background.ScanLine(0));
    }
    Stamp(state);
}

// libjpeg's errors end the decode through a jump back here.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1);
}

// The whole file read, then decoded to RGB at full scale.
bool DecodeWithLibjpeg(const std::string& file, std::vector<JSAMPLE>& rgb) {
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
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t stride = std::size_t{info.output_width} * 3;
    rgb.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPLE* row = rgb.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

void BM_Jpeg_Libjpeg(benchmark::State& state) {
    std::vector<JSAMPLE> rgb;
    for (auto _ : state) {
        if (!DecodeWithLibjpeg(DataFile("Ozadje.jpg"), rgb)) {
            state.SkipWithError("libjpeg failed");
            break;
        }
        benchmark::DoNotOptimize(rgb.data());
    }
    Stamp(state);
}

BENCHMARK(BM_LoadShip_Ours);
BENCHMARK(BM_LoadShip_Sdl);
BENCHMARK(BM_LoadPicture_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPicture_Sdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Jpeg_Libjpeg)->Unit(benchmark::kMicrosecond);

// The geometric mean of the ship's ratio and the picture's.
Ratio BmpVersusSdl() {
    return {"bmp_vs_sdl", [](const RunTimes& times) {
                const double ship =
                    PeerOverOurs("", "BM_LoadShip_Ours", "BM_LoadShip_Sdl").value(times);
                const double picture =
                    PeerOverOurs("", "BM_LoadPicture_Ours", "BM_LoadPicture_Sdl").value(times);
                return std::sqrt(ship * picture);
            }};
}

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    using namespace zenk::bench;
    StartSdlVideo();
    const int result = RunAndPrintRatios(
        argc, argv,
        {BmpVersusSdl(), PeerOverOurs("jpeg_vs_libjpeg", "BM_Jpeg_Ours", "BM_Jpeg_Libjpeg")});
    SDL_Quit();
    return result;
}
