#include "http/range.hpp"

#include <algorithm>

#include "lib/text.hpp"

namespace vimo::engine::http {

std::optional<ByteRange> parse_range(std::string_view value, std::uint64_t total) {
    if (total == 0) return std::nullopt;
    value = trim_ascii(value);

    constexpr std::string_view kUnit = "bytes=";
    if (!value.starts_with(kUnit)) return std::nullopt;
    value.remove_prefix(kUnit.size());

    // Only a single range is served; a client asking for several gets the
    // whole body instead of a multipart answer.
    if (value.find(',') != std::string_view::npos) return std::nullopt;

    const auto dash = value.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const auto first = trim_ascii(value.substr(0, dash));
    const auto second = trim_ascii(value.substr(dash + 1));

    const std::uint64_t last = total - 1;
    ByteRange range;
    if (!first.empty()) {
        const auto start = parse_decimal(first);
        if (!start) return std::nullopt;
        range.start = *start;
        range.end = last;
        if (!second.empty()) {
            const auto end = parse_decimal(second);
            if (!end) return std::nullopt;
            range.end = std::min(*end, last);
        }
    } else {
        // Suffix form: the last n bytes, or all of them when n exceeds the body.
        if (second.empty()) return std::nullopt;
        const auto n = parse_decimal(second);
        if (!n || *n == 0) return std::nullopt;
        range.start = *n > total ? 0 : total - *n;
        range.end = last;
    }

    if (range.start < total && range.start <= range.end) return range;
    return std::nullopt;
}

}  // namespace vimo::engine::http
