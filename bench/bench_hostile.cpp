// SPDX-License-Identifier: Zlib
// Loading hostile JPEG files. hostile_jpeg_vs_normal: a normal progressive 4096 x 4096 photo
// loaded with TJPEGImage and drawn onto the game's 640 x 480 background, over the slowest of
// hostile files of the same size loaded and drawn the same way (each fails or shows what its
// few bytes hold): one scan repeated a hundred thousand times (a refinement of coefficients 1
// to 63, or of coefficient 1 alone), a first DC scan of a bit a block repeated a hundred times
// (3.2 MB), and 1.7 KB of a progressive 4:4:4 picture. The load of a hostile file should cost no
// more than a few tens of normal loads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Files.h"
#include "tools/pictures/JpegWriter.h"

namespace zenk::bench {
namespace {

constexpr std::int32_t kSide = 4096;

// Gradients with a little noise, which compress about as a photo does.
pictures::RgbImage Photo() {
    pictures::RgbImage image(kSide, kSide);
    std::uint32_t seed = 1;
    for (std::int32_t y = 0; y < kSide; ++y)
        for (std::int32_t x = 0; x < kSide; ++x) {
            seed = seed * 1664525 + 1013904223;
            std::uint8_t* p = image.At(x, y);
            p[0] = static_cast<std::uint8_t>(x / 16 + (seed >> 29));
            p[1] = static_cast<std::uint8_t>(y / 16 + (seed >> 26 & 7));
            p[2] = static_cast<std::uint8_t>((x + y) / 32 + (seed >> 23 & 7));
        }
    return image;
}

// A progressive 48 x 32 picture whose frame header declares kSide x kSide with every
// component sampled 1 x 1: its scans end long before the picture does.
std::vector<std::uint8_t> CutProgressive() {
    pictures::RgbImage image(48, 32);
    for (std::size_t i = 0; i < image.rgb.size(); ++i)
        image.rgb[i] = static_cast<std::uint8_t>(i * 37);
    std::vector<std::uint8_t> file = pictures::EncodeJpeg(image, {.progressive = true});
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] != 0xFF || file[i + 1] != 0xC2) continue;
        file[i + 5] = file[i + 7] = kSide >> 8;
        file[i + 6] = file[i + 8] = kSide & 0xFF;
        for (int c = 0; c < file[i + 9]; ++c) file[i + 11 + 3 * c] = 0x11;
        break;
    }
    return file;
}

std::string Made(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = ScratchFolder() + "/" + name;
    WriteFileBytes(path, bytes);
    return path;
}

const std::string& NormalFile() {
    static const std::string path =
        Made("normal.jpg", pictures::EncodeJpeg(Photo(), {.progressive = true}));
    return path;
}

const std::vector<std::string>& HostileFiles() {
    static const std::vector<std::string> paths = {
        Made("scans.jpg", pictures::RepeatedScanJpeg(kSide, 100000)),
        Made("cut.jpg", CutProgressive()),
        Made("narrow.jpg", pictures::RepeatedScanJpeg(kSide, 100000, {1, 1, true})),
        Made("dc.jpg", pictures::RepeatedScanJpeg(kSide, 100, {0, 0, false})),
    };
    return paths;
}

void BM_NormalJpeg(benchmark::State& state) { LoadJpegOntoPage(state, NormalFile()); }
void BM_HostileJpeg(benchmark::State& state) {
    LoadJpegOntoPage(state, HostileFiles()[static_cast<std::size_t>(state.range(0))]);
}

BENCHMARK(BM_NormalJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileJpeg)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The normal load's time over the slowest hostile one's, each paired in time. The hostile files
// fail, so there are no pixels to compare.
Ratio HostileVersusNormal() {
    return {"hostile_jpeg_vs_normal",
            [](const RunTimes& times) {
                double worst = 0;
                for (std::size_t i = 0; i < HostileFiles().size(); ++i) {
                    const double ratio = times.PairedQuotient(
                        "BM_NormalJpeg", "BM_HostileJpeg/" + std::to_string(i));
                    worst = i == 0 ? ratio : std::min(worst, ratio);
                }
                return worst;
            },
            {}};
}

}  // namespace
}  // namespace zenk::bench

int main(int argc, char** argv) {
    using namespace zenk::bench;
    // Made before the timing starts.
    (void)NormalFile();
    (void)HostileFiles();
    return RunAndPrintRatios(argc, argv, {HostileVersusNormal()});
}
