#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "config/app_state.hpp"
#include "http/message.hpp"
#include "http/query.hpp"

namespace vimo::engine::http {

// Largest piece read from disk and handed to the connection at once.
inline constexpr std::size_t kStreamChunkSize = 256 * 1024;

// GET "/vimo/v1/stream": the bytes of one shared file, whole or as a single
// byte range. File calls run on the blocking pool.
boost::asio::awaitable<Response> stream_handler(const AppState& state, const Request& request,
                                                const QueryMap& query,
                                                boost::asio::any_io_executor blocking);

}  // namespace vimo::engine::http
