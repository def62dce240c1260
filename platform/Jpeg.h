#pragma once
// TJPEGImage: a JPEG picture on libjpeg.
//
// LoadFromFile reads the file and checks its header; the pixels are decoded at the first Draw,
// once, at full scale with the library's default parameters. Colour files decode to 24-bit
// colour when the desktop had more than 8 bits per pixel at start-up, else to at most 236
// colours (two-pass quantizer, Floyd-Steinberg); greyscale files always to at most 236 grey
// levels (one-pass quantizer, Floyd-Steinberg). Drawing onto an 8-bit canvas halftones
// 24-bit colour into the display palette. Failures are EJPEG with the library's message
// number; its warnings are ignored, and a file that ends early decodes as the library does.
//
// Only the part of the picture that lands on the canvas at the first Draw is kept (later
// draws copy that part), so a file that declares an enormous size costs no more memory than
// the canvas; whole-picture buffers that the library itself needs (a progressive file's
// coefficients, the two-pass quantizer's pixels) are capped, past which it fails with EJPEG.
// A Draw whose decode fails draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"

namespace zenk {

enum class TJPEGPerformance { jpBestQuality, jpBestSpeed };

class TJPEGImage final : public TGraphic {
public:
    TJPEGImage();
    ~TJPEGImage() override;
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    // Throws EFOpenError when the file cannot be read, EJPEG when its header is bad.
    void LoadFromFile(const std::string& fileName) override;
    [[nodiscard]] std::int32_t Width() const override;
    [[nodiscard]] std::int32_t Height() const override;
    void SetPerformance(TJPEGPerformance performance) { performance_ = performance; }
    void SetProgressiveDisplay(bool progressive) { progressiveDisplay_ = progressive; }
    // Decodes at the first call (EJPEG on bad data) onto the canvas, cut to it; later calls
    // copy what the first kept.
    void Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) override;

private:
    struct Decoded;

    std::vector<std::uint8_t> file_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    TJPEGPerformance performance_ = TJPEGPerformance::jpBestQuality;
    bool progressiveDisplay_ = false;
    std::unique_ptr<Decoded> decoded_;  // the kept part, set by the first Draw
};

}  // namespace zenk
