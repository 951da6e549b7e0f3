#include "http/range.hpp"

#include <algorithm>
#include <limits>

namespace vimo::engine::http {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Unsigned decimal with at most one leading "+"; nothing on any other byte,
// on no digits at all, or when the value does not fit in 64 bits.
std::optional<std::uint64_t> parse_u64(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<ByteRange> parse_range(std::string_view value, std::uint64_t total) {
    if (total == 0) return std::nullopt;
    value = trim(value);

    constexpr std::string_view kUnit = "bytes=";
    if (!value.starts_with(kUnit)) return std::nullopt;
    value.remove_prefix(kUnit.size());

    // Only a single range is served; a client asking for several gets the
    // whole body instead of a multipart answer.
    if (value.find(',') != std::string_view::npos) return std::nullopt;

    const auto dash = value.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = trim(value.substr(0, dash));
    const auto second = trim(value.substr(dash + 1));

    const std::uint64_t last = total - 1;
    ByteRange range;
    if (!first.empty()) {
        const auto start = parse_u64(first);
        if (!start) return std::nullopt;
        range.start = *start;
        range.end = last;
        if (!second.empty()) {
            const auto end = parse_u64(second);
            if (!end) return std::nullopt;
            range.end = std::min(*end, last);
        }
    } else {
        // Suffix form: the last n bytes, or all of them when n exceeds the body.
        if (second.empty()) return std::nullopt;
        const auto n = parse_u64(second);
        if (!n || *n == 0) return std::nullopt;
        range.start = *n > total ? 0 : total - *n;
        range.end = last;
    }

    if (range.start < total && range.start <= range.end) return range;
    return std::nullopt;
}

}  // namespace vimo::engine::http
