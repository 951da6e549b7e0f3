#pragma once

#include <string>
#include <string_view>

namespace vimo::engine::tls_detail {

// Standard base64 (RFC 4648 section 4) with '=' padding, on one line.
std::string base64_encode(std::string_view bytes);

}  // namespace vimo::engine::tls_detail
