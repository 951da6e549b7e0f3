#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/app_state.hpp"
#include "lib/error.hpp"

namespace vimo::engine {

// A one-shot stop signal that any thread may fire, before or after the
// server has started listening.
class ShutdownSignal {
public:
    void fire();
    bool fired() const;
    // Runs cb once when the signal fires (at once if it already has).
    void on_fire(std::function<void()> cb);

private:
    mutable std::mutex mutex_;
    bool fired_ = false;
    std::function<void()> callback_;
};

struct ServeOptions {
    // Pool for blocking work: TLS set-up, file opens and reads.
    boost::asio::any_io_executor blocking;
    // Executors that accepted connections are spread over (round robin), each
    // run by exactly one thread (one io_context per core, say); empty means
    // serve's own executor, which may be run by several threads.
    std::vector<boost::asio::any_io_executor> connection_executors;
    // Called once the listener is bound, with its local address.
    std::function<void(const boost::asio::ip::tcp::endpoint&)> on_listening;

    std::chrono::milliseconds handshake_timeout{std::chrono::seconds(10)};
    std::chrono::milliseconds idle_timeout{std::chrono::seconds(60)};
    std::chrono::milliseconds header_timeout{std::chrono::seconds(30)};
    std::chrono::milliseconds write_timeout{std::chrono::seconds(60)};
    std::chrono::milliseconds shutdown_grace{std::chrono::seconds(3)};
};

// Serves the router over HTTPS (HTTP/2 or HTTP/1.1 by ALPN) on the state's
// bind address until the signal fires; then closes the listener at once and
// gives open connections the grace period before closing them.
boost::asio::awaitable<Result<void>> serve(std::shared_ptr<AppState> state, std::string cert_pem,
                                           std::string key_pem,
                                           std::shared_ptr<ShutdownSignal> shutdown,
                                           ServeOptions options);

}  // namespace vimo::engine
