#include "platform/BmpDecoder.h"

#include "platform/SysUtils.h"

namespace zenk {

BmpPicture DecodeBmp(std::span<const std::uint8_t>) { throw EInvalidGraphic(); }

}  // namespace zenk
