#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vimo::engine::http {

// An inclusive byte range inside a body of known length.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

// A single "bytes=" range of a range header value, clamped to total; nothing
// for anything malformed, unsatisfiable or naming several ranges.
std::optional<ByteRange> parse_range(std::string_view value, std::uint64_t total);

}  // namespace vimo::engine::http
