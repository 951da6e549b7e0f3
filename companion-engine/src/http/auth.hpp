#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "config/app_state.hpp"
#include "http/message.hpp"
#include "http/router.hpp"

namespace vimo::engine::http {

// Whether an "authorization" header value (or its absence) carries the
// token: an optional "Bearer " prefix, white space trimmed, ASCII letters
// compared without regard to case, in time independent of where the texts
// differ.
bool authorization_matches(const std::string* header_value, std::string_view token);

// The access check in front of every protected route: lock-out, token,
// failure bookkeeping and the delay on failure.
boost::asio::awaitable<Response> auth(AppState& state, const boost::asio::ip::tcp::endpoint& peer,
                                      const Request& request, const RouterOptions& options,
                                      std::function<boost::asio::awaitable<Response>()> next);

}  // namespace vimo::engine::http
