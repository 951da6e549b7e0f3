#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>

#include "config/app_state.hpp"
#include "http/message.hpp"

namespace vimo::engine::http {

struct RouterOptions {
    // Monotonic clock for the lock-out; tests drive time through it.
    std::function<Instant()> now = [] { return MonoClock::now(); };
    // How long a failed token check waits before answering.
    std::chrono::milliseconds failure_delay{250};
    // Pool for blocking file work (opening and reading streamed files).
    boost::asio::any_io_executor blocking;
};

// Maps the headset's endpoints to their handlers, with the access check in
// front of every protected one. Shared by the HTTP/1.1 and HTTP/2 front ends.
class Router {
public:
    Router(std::shared_ptr<AppState> state, RouterOptions options);

    // Never throws: an unexpected failure becomes a 500 answer. HEAD requests
    // get the GET answer; the front end drops its body.
    boost::asio::awaitable<Response> handle(Request request) const;

    const std::shared_ptr<AppState>& state() const { return state_; }

private:
    boost::asio::awaitable<Response> dispatch(const Request& request) const;

    std::shared_ptr<AppState> state_;
    RouterOptions options_;
};

Router app(std::shared_ptr<AppState> state, RouterOptions options = {});

}  // namespace vimo::engine::http
