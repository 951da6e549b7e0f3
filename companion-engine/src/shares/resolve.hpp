#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "config/app_state.hpp"
#include "config/share_root.hpp"
#include "http/message.hpp"
#include "http/query.hpp"
#include "lib/error.hpp"
#include "shares/share_error.hpp"

namespace vimo::engine {

// The `share` and `path` parameters; absent when `share` is missing or empty.
std::optional<std::pair<std::string, std::string>> share_and_path(const http::QueryMap& query);

// The canonical path of rel inside the share, never outside it.
Result<std::filesystem::path, ShareError> resolve(const ShareRoot& root, std::string_view rel);

// share_and_path + share lookup + resolve, with each failure turned into its
// finished answer (400 "missing share", 404 "unknown share", ...).
std::variant<std::filesystem::path, http::Response> resolve_file(const AppState& state,
                                                                 const http::QueryMap& query);

}  // namespace vimo::engine
