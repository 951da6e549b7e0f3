#include "http/mime_types.hpp"

namespace vimo::engine::http {

std::string_view mime_type_for_ext(std::string_view) { return "application/octet-stream"; }
std::string_view mime_type_for_name(std::string_view) { return "application/octet-stream"; }

}  // namespace vimo::engine::http
