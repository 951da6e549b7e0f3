/*
 * Turns a listing request into a JSON answer: share lookup, then list_dir, with each failure
 * mapped to its fixed error answer.
 */
#include "shares/list_dir.hpp"
#include "shares/resolve.hpp"

namespace vimo::engine {

http::Response list_handler(const AppState& state, const http::QueryMap& query) {
    const auto params = share_and_path(query);
    // Only a missing or empty share fails here; a missing path lists the share's top folder.
    if (!params) return http::Response::text(400, "missing share");
    const std::optional<ShareRoot> root = state.find_share(params->first);
    if (!root) return share_error_response(ShareError::unknown_share);
    const auto listing = list_dir(*root, params->second);
    if (!listing) return share_error_response(listing.error());
    return http::Response::json(listing->to_json());
}

}  // namespace vimo::engine
