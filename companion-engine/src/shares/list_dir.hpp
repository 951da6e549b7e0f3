#pragma once

#include <string>
#include <string_view>

#include "config/app_state.hpp"
#include "config/share_root.hpp"
#include "http/message.hpp"
#include "http/query.hpp"
#include "lib/error.hpp"
#include "shares/share_error.hpp"
#include "vimo/protocol/records.hpp"

namespace vimo::engine {

// rel's segments without empty and "." ones, joined with "/".
std::string normalize_rel(std::string_view rel);

// The visible entries of a folder of the share, directories first, then by
// the full Unicode lower-case form of the name.
Result<protocol::ListResponse, ShareError> list_dir(const ShareRoot& root, std::string_view rel);

// GET "/vimo/v1/list".
http::Response list_handler(const AppState& state, const http::QueryMap& query);

}  // namespace vimo::engine
