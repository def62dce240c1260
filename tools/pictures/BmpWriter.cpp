#include "tools/pictures/BmpWriter.h"

namespace zenk::pictures {

std::vector<std::uint8_t> EncodeBmp24(const RgbImage&) { return {}; }

}  // namespace zenk::pictures
