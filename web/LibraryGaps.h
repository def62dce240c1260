#pragma once
// What Emscripten's C++ library (Debian's 3.1.6) lacks of C++20, filled in for the browser
// build only; web/CMakeLists.txt includes it in every source.

#include <memory>
#include <version>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <typename T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
}  // namespace std
#endif
