#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <functional>
#include <memory>

#include "http/router.hpp"
#include "lib/server/tls_socket.hpp"

namespace vimo::engine::server {

using Strand = boost::asio::strand<boost::asio::any_io_executor>;
using Executor = boost::asio::any_io_executor;

struct Limits {
    std::chrono::milliseconds handshake;
    std::chrono::milliseconds idle;
    std::chrono::milliseconds header;
    std::chrono::milliseconds write;
};

// One accepted TCP connection: the TLS handshake, then HTTP/2 or HTTP/1.1
// by ALPN. Everything of a connection runs on its own strand; a watchdog
// closes the socket when the current deadline passes.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    // A socket whose executor is run by a single thread needs no strand.
    Connection(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& tls,
               std::shared_ptr<const http::Router> router, Limits limits, bool single_threaded);

    // Serialises everything of this connection.
    const Executor& strand() const { return strand_; }

    // Runs on the strand until the connection is over.
    boost::asio::awaitable<void> run();

    // Thread-safe: finish what is in flight, take no new requests.
    void request_stop();
    // Thread-safe: close the socket now.
    void force_close();

    // For the protocol sessions (on the strand).
    TlsSocket& stream() { return stream_; }
    const http::Router& router() const { return *router_; }
    const Limits& limits() const { return limits_; }
    const boost::asio::ip::tcp::endpoint& peer() const { return peer_; }
    bool stopping() const { return stopping_; }
    void set_stop_handler(std::function<void()> handler) { stop_handler_ = std::move(handler); }
    // The watchdog closes the socket once the deadline has passed. Moving the
    // deadline later is cheap (no timer is touched), so it can be set often.
    void expire_in(std::chrono::milliseconds d);
    void no_deadline();
    void close_socket();

private:
    boost::asio::awaitable<void> watchdog();

    Executor strand_;
    TlsSocket stream_;
    std::shared_ptr<const http::Router> router_;
    Limits limits_;
    boost::asio::ip::tcp::endpoint peer_;
    boost::asio::steady_timer timer_;
    boost::asio::steady_timer::time_point deadline_;
    bool stopping_ = false;
    bool closed_ = false;
    std::function<void()> stop_handler_;
};

}  // namespace vimo::engine::server
