/*
 * Maps each share failure to its HTTP status and short text body.
 */
#include "shares/share_error.hpp"

namespace vimo::engine {

http::Response share_error_response(ShareError error) {
    switch (error) {
        case ShareError::unknown_share: return http::Response::text(404, "unknown share");
        case ShareError::not_allowed: return http::Response::text(403, "path not allowed");
        case ShareError::not_found: return http::Response::text(404, "not found");
    }
    // Only an out-of-range enum value gets here; it answers as not found.
    return http::Response::text(404, "not found");
}

}  // namespace vimo::engine
