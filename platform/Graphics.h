// SPDX-License-Identifier: Zlib
#pragma once
// Pictures in memory: the graphic base class, the canvas that draws onto a picture, and
// TBitmap.
//
// A TBitmap given a size is 8-bit in the display palette and white. One loaded from a file
// keeps the file's own format: 8-bit indexed into the file's colour table for depths up to 8,
// 32-bit colour above. Its Canvas's Handle is a device context onto its pixels, the source or
// destination of the GDI copy.

#include <cstdint>
#include <string>
#include <vector>

#include "display/DeviceContext.h"
#include "host/Host.h"
#include "platform/Classes.h"

namespace zenk {

class TCanvas;

class TGraphic : public TObject {
public:
    virtual void LoadFromFile(const std::string& fileName) = 0;
    [[nodiscard]] virtual std::int32_t Width() const = 0;
    [[nodiscard]] virtual std::int32_t Height() const = 0;
    // Draws the picture at its own size with its top-left corner at (x, y), cut to the canvas.
    virtual void Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) = 0;
};

class TCanvas {
public:
    explicit TCanvas(TDeviceContext& dc) : dc_(dc) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    [[nodiscard]] HDC Handle() const { return &dc_; }
    void Draw(std::int32_t x, std::int32_t y, TGraphic& graphic) { graphic.Draw(*this, x, y); }

private:
    TDeviceContext& dc_;
};

class TBitmap final : public TGraphic {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Throws EFOpenError, EReadError or EInvalidGraphic; the bitmap is unchanged then.
    void LoadFromFile(const std::string& fileName) override;
    [[nodiscard]] std::int32_t Width() const override { return dc_.width; }
    [[nodiscard]] std::int32_t Height() const override { return dc_.height; }
    // A new size makes the bitmap 8-bit in the display palette and all white.
    void SetWidth(std::int32_t width) { SetSize(width, dc_.height); }
    void SetHeight(std::int32_t height) { SetSize(dc_.width, height); }
    void SetSize(std::int32_t width, std::int32_t height);
    void Draw(TCanvas& canvas, std::int32_t x, std::int32_t y) override;

    [[nodiscard]] TCanvas* Canvas() { return &canvas_; }
    [[nodiscard]] PixelLayout Layout() const { return dc_.layout; }
    [[nodiscard]] const PaletteRgb& Palette() const { return palette_; }
    // Row y, top-down; Indexed8 one byte a pixel, Bgrx32 four.
    [[nodiscard]] const std::uint8_t* ScanLine(std::int32_t y) const {
        return dc_.bits + static_cast<std::ptrdiff_t>(y) * dc_.pitch;
    }

private:
    void Adopt(std::vector<std::uint8_t> pixels, std::int32_t width, std::int32_t height,
               PixelLayout layout);

    std::vector<std::uint8_t> pixels_;
    PaletteRgb palette_{};
    TDeviceContext dc_;
    TCanvas canvas_{dc_};
};

}  // namespace zenk
