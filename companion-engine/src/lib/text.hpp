#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vimo::engine {

inline bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Changes A-Z to a-z in place; every other byte stays.
inline void ascii_lower_in_place(std::string& s) {
    for (char& c : s) c = ascii_lower(c);
}

// Trims ASCII white space from both ends.
inline std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

// Byte length of the Unicode white-space character (well-formed UTF-8) at the
// start of s, or 0 when s starts with anything else.
std::size_t leading_space_length(std::string_view s);

// True when the UTF-8 text holds only Unicode white space (or nothing).
bool is_blank(std::string_view utf8);

// An unsigned decimal: one optional "+", then one or more ASCII digits and
// nothing else; nothing when the value does not fit in 64 bits.
std::optional<std::uint64_t> parse_decimal(std::string_view s);

}  // namespace vimo::engine
