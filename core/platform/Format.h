// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <string>

// printf formatting into a std::string, for the program's messages ("%s ?", "%d KB", ...).

namespace qp {

namespace format_detail {
inline const char* Arg(const std::string& s) {
    return s.c_str();
}
template <typename T>
T Arg(T value) {
    return value;
}
}  // namespace format_detail

// `fmt` filled in with `args` as snprintf fills it in, whatever the length; a std::string
// argument stands for its characters (a %s). An encoding error gives "". A text without
// arguments needs no formatting.
template <typename... Args>
std::string Format(const char* fmt, const Args&... args) {
    static_assert(sizeof...(Args) > 0, "a text without arguments needs no Format");
    const int n = std::snprintf(nullptr, 0, fmt, format_detail::Arg(args)...);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) std::snprintf(out.data(), out.size() + 1, fmt, format_detail::Arg(args)...);
    return out;
}

}  // namespace qp
