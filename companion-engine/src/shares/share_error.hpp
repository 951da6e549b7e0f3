#pragma once

#include "http/message.hpp"

namespace vimo::engine {

// The ways a share request can fail, each with a fixed answer.
enum class ShareError { unknown_share, not_allowed, not_found };

// 404 "unknown share", 403 "path not allowed" or 404 "not found".
http::Response share_error_response(ShareError error);

}  // namespace vimo::engine
