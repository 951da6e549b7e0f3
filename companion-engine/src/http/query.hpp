#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vimo::engine::http {

// Decoded query parameters; the last occurrence of a key wins.
using QueryMap = std::map<std::string, std::string, std::less<>>;

// Decodes a raw query string as application/x-www-form-urlencoded: "+" is a
// space, "%XX" is a byte, and bytes that do not form UTF-8 become U+FFFD.
// A "%" that does not start an escape stands for itself, as browsers do.
QueryMap parse_query(std::string_view raw);

// An unsigned 32-bit decimal parameter ("+" allowed in front); absent when
// the key is missing or the value is anything else.
std::optional<std::uint32_t> u_param(const QueryMap& query, std::string_view key);

}  // namespace vimo::engine::http
