#include "tools/pictures/JpegWriter.h"

namespace zenk::pictures {

std::vector<std::uint8_t> EncodeJpeg(const RgbImage&, const JpegOptions&) { return {}; }

}  // namespace zenk::pictures
