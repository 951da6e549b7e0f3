/*
 * Drives one accepted socket. run sets the handshake deadline, starts the watchdog, performs the
 * TLS handshake and then runs an H2Session or an H1Session according to the ALPN protocol.
 * Sessions move a single deadline with expire_in and no_deadline. The watchdog sleeps on timer_;
 * when it wakes it closes the socket if the deadline has passed, and otherwise sleeps until the
 * current deadline. request_stop and force_close post to the strand, so they may be called from
 * any thread.
 */
#include "lib/server/connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/ssl.h>

#include "lib/server/h1_session.hpp"
#include "lib/server/h2_session.hpp"

namespace vimo::engine::server {

namespace asio = boost::asio;
using asio::as_tuple;
using asio::use_awaitable;

// A single-threaded executor already serialises its work, so the socket's executor is used as it
// is; otherwise a strand is made over it.
Connection::Connection(asio::ip::tcp::socket socket, asio::ssl::context& tls,
                       std::shared_ptr<const http::Router> router, Limits limits, bool single_threaded)
    : strand_(single_threaded ? socket.get_executor() : Executor(asio::make_strand(socket.get_executor()))),
      stream_(std::move(socket), tls.native_handle()),
      router_(std::move(router)),
      limits_(limits),
      timer_(strand_),
      deadline_(asio::steady_timer::time_point::max()) {
    boost::system::error_code ec;
    // Errors are ignored here, and peer_ stays default-constructed if the lookup fails.
    peer_ = stream_.next_layer().remote_endpoint(ec);
    stream_.next_layer().set_option(asio::ip::tcp::no_delay(true), ec);
}

// Example: with an idle deadline 60 s away, a 30 s header deadline is sooner and re-arms the
// timer. A later deadline only changes deadline_, and the watchdog re-arms itself when it wakes at
// the old expiry.
void Connection::expire_in(std::chrono::milliseconds d) {
    deadline_ = asio::steady_timer::clock_type::now() + d;
    // Only a sooner deadline needs the sleeping watchdog woken.
    if (deadline_ < timer_.expiry()) timer_.expires_at(deadline_);
}

// On its next wake the watchdog re-arms for the far future, so it does not close the socket.
void Connection::no_deadline() { deadline_ = asio::steady_timer::time_point::max(); }

void Connection::close_socket() {
    boost::system::error_code ec;
    stream_.next_layer().close(ec);
}

void Connection::request_stop() {
    asio::post(strand_, [self = shared_from_this()] {
        if (self->stopping_) return;
        self->stopping_ = true;
        // stop_handler_ is the session's response to a stop; the H1 session, for example, closes
        // an idle socket. Sessions also read stopping_ before taking each request.
        if (self->stop_handler_) self->stop_handler_();
    });
}

void Connection::force_close() {
    asio::post(strand_, [self = shared_from_this()] { self->close_socket(); });
}

asio::awaitable<void> Connection::watchdog() {
    auto self = shared_from_this();
    while (!closed_) {
        co_await timer_.async_wait(as_tuple(use_awaitable));
        // run sets closed_ before it cancels the timer, so a cancelled wait ends the loop here.
        if (closed_) break;
        if (deadline_ <= asio::steady_timer::clock_type::now()) {
            close_socket();
            break;
        }
        // The deadline moved (later, or sooner and we were woken): sleep until it.
        timer_.expires_at(deadline_);
    }
}

asio::awaitable<void> Connection::run() {
    auto self = shared_from_this();
    expire_in(limits_.handshake);
    asio::co_spawn(strand_, watchdog(), asio::detached);

    // The deadline set above closes the socket if the handshake stalls.
    auto [ec, unused] = co_await stream_.async_handshake(as_tuple(use_awaitable));
    if (!ec && !stopping_) {
        const unsigned char* alpn = nullptr;
        unsigned int alpn_len = 0;
        SSL_get0_alpn_selected(stream_.native_handle(), &alpn, &alpn_len);
        // When no protocol was negotiated, alpn stays null and proto is empty, so HTTP/1.1 is
        // used.
        const std::string_view proto(reinterpret_cast<const char*>(alpn), alpn ? alpn_len : 0);
        try {
            if (proto == "h2") {
                // The H2 session is shared and holds self; the H1 session lives in this coroutine
                // frame and refers to *this.
                auto session = std::make_shared<H2Session>(self);
                co_await session->run();
            } else {
                H1Session session(*this);
                co_await session.run();
            }
        } catch (const std::exception&) {
            // A broken connection ends here; the server carries on.
        }
    }
    // The session that installed it is gone; a late stop request finds nothing.
    stop_handler_ = nullptr;
    closed_ = true;
    // Wakes the watchdog so that it sees closed_ and ends.
    timer_.cancel();
    close_socket();
}

}  // namespace vimo::engine::server
