#pragma once

#include "config/app_state.hpp"
#include "http/message.hpp"

namespace vimo::engine::http {

// GET "/vimo/v1/info": who this server is; needs no token.
Response info_handler(const AppState& state);

// GET "/vimo/v1/shares": every share, ascending by id.
Response shares_handler(const AppState& state);

}  // namespace vimo::engine::http
