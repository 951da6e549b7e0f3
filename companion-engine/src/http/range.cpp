#include "http/range.hpp"

namespace vimo::engine::http {

std::optional<ByteRange> parse_range(std::string_view, std::uint64_t) { return std::nullopt; }

}  // namespace vimo::engine::http
