#pragma once

#include <string_view>

namespace vimo::engine::http {

// Content type for a file extension (without the dot, ASCII case ignored);
// "application/octet-stream" when unknown or empty.
std::string_view mime_type_for_ext(std::string_view ext);

// Content type for a file name, by its extension as std::filesystem::path
// sees it (".mp4" alone has none).
std::string_view mime_type_for_name(std::string_view file_name);

}  // namespace vimo::engine::http
