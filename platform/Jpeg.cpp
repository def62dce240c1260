#include "platform/Jpeg.h"

#include "platform/SysUtils.h"

namespace zenk {

struct TJPEGImage::Decoded {};

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;
void TJPEGImage::LoadFromFile(const std::string&) { throw EJPEG(0); }
std::int32_t TJPEGImage::Width() const { return width_; }
std::int32_t TJPEGImage::Height() const { return height_; }
void TJPEGImage::Draw(TCanvas&, std::int32_t, std::int32_t) { throw EJPEG(0); }

}  // namespace zenk
