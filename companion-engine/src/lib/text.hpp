#pragma once

#include <string_view>

namespace vimo::engine {

inline bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Trims ASCII white space from both ends.
inline std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// True when the UTF-8 text holds only Unicode white space (or nothing).
bool is_blank(std::string_view utf8);

}  // namespace vimo::engine
