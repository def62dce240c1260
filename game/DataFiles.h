#pragma once
// The game's two pictures, by the names it looks them up with beside its executable. The build
// and the install name the same files in CMake's ZENK_DATA_FILES.

namespace zenk {

inline constexpr char kBackgroundFile[] = "Ozadje.jpg";  // the background, a JPEG
inline constexpr char kShipFile[] = "Ladja.bmp";         // the ship, a Windows bitmap

}  // namespace zenk
