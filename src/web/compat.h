// What the C++ library of the web build's toolchain (emscripten 3.1.6) lacks
// of C++20, given from the compiler's own built-ins. Included before every
// source of the web build; the native build never sees it.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
