/*
 * Runs one HTTPS server. serve builds the router and, on the blocking pool, the TLS context, then
 * starts a Listener on a fresh strand and links the shutdown signal to Listener::stop through a
 * weak pointer. The Listener binds, reports its address and accepts connections; each runs as a
 * Connection on its own executor and reports back when it ends. After stop closes the acceptor,
 * the accept loop asks every connection to stop, waits up to the grace period, force-closes the
 * rest and waits one more second. ShutdownSignal stores one callback and acts only on its first
 * fire.
 */
#include "lib/serve.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <openssl/ssl.h>

#include <unordered_set>

#include "http/router.hpp"
#include "lib/blocking.hpp"
#include "lib/log.hpp"
#include "lib/server/connection.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {

namespace asio = boost::asio;
using asio::as_tuple;
using asio::use_awaitable;
using asio::ip::tcp;

// The callback is taken out under the lock and run outside it, so a callback that calls fired()
// does not deadlock. A second fire returns at once.
void ShutdownSignal::fire() {
    std::function<void()> cb;
    {
        std::lock_guard lock(mutex_);
        if (fired_) return;
        fired_ = true;
        cb = std::move(callback_);
    }
    if (cb) cb();
}

bool ShutdownSignal::fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

// Replaces any earlier callback, so only the last one registered runs. If the signal has already
// fired, cb runs now on the caller's thread.
void ShutdownSignal::on_fire(std::function<void()> cb) {
    {
        std::lock_guard lock(mutex_);
        if (!fired_) {
            callback_ = std::move(cb);
            return;
        }
    }
    cb();
}

namespace {

// The accept loop and the set of open connections of one server run. All of
// its members are used on its strand only.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(server::Strand strand, std::shared_ptr<asio::ssl::context> tls,
             std::shared_ptr<const http::Router> router, const ServeOptions& options)
        : strand_(std::move(strand)),
          acceptor_(strand_),
          tls_(std::move(tls)),
          router_(std::move(router)),
          limits_{options.handshake_timeout, options.idle_timeout, options.header_timeout,
                  options.write_timeout},
          grace_(options.shutdown_grace),
          drained_(strand_),
          spread_(options.connection_executors) {}

    const server::Strand& strand() const { return strand_; }

    // Binds, reports the address, accepts until stopped, then drains.
    asio::awaitable<Result<void>> run(BindAddress address,
                                      std::function<void(const tcp::endpoint&)> on_listening) {
        // Keeps the Listener alive for the whole coroutine, whatever the caller still holds.
        auto self = shared_from_this();
        // A bind failure is returned as it is, and nothing is accepted.
        if (auto bound = bind(address); !bound) co_return bound;
        if (on_listening) on_listening(local_endpoint());
        co_await accept_loop();
        co_return Result<void>{};
    }

    // Callable from any thread because the work is posted to the strand. Closing the acceptor
    // completes the pending accept with an error, and the loop ends once it sees stopping_.
    void stop() {
        asio::post(strand_, [self = shared_from_this()] {
            if (self->stopping_) return;
            self->stopping_ = true;
            boost::system::error_code ec;
            self->acceptor_.close(ec);  // the port is free from here on
        });
    }

private:
    Result<void> bind(const BindAddress& address) {
        boost::system::error_code ec;
        // Only IPv4 literals parse; a host name or an IPv6 address fails here with the parse
        // error's message.
        const auto ip = asio::ip::make_address_v4(address.ip, ec);
        if (ec) return Error(ec.message());
        const tcp::endpoint endpoint(ip, address.port);
        acceptor_.open(endpoint.protocol(), ec);
        // A new run may bind while connections of the previous one drain.
        if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor_.bind(endpoint, ec);
        if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
        if (ec) return Error(ec.message());
        return {};
    }

    tcp::endpoint local_endpoint() const {
        boost::system::error_code ec;
        return acceptor_.local_endpoint(ec);
    }

    asio::awaitable<void> accept_loop() {
        auto self = shared_from_this();
        while (!stopping_) {
            // The socket is created on next_executor, so the Connection built from it runs there
            // and not on the Listener's strand.
            auto [ec, socket] = co_await acceptor_.async_accept(next_executor(), as_tuple(use_awaitable));
            // Checked before ec, so after stop the aborted accept ends the loop instead of
            // triggering the back-off.
            if (stopping_) break;
            if (ec) {
                // Out of descriptors and the like: back off instead of spinning.
                asio::steady_timer pause(strand_, std::chrono::milliseconds(50));
                co_await pause.async_wait(as_tuple(use_awaitable));
                continue;
            }
            auto conn = std::make_shared<server::Connection>(std::move(socket), *tls_, router_, limits_,
                                                                 !spread_.empty());
            connections_.insert(conn);
            // The completion handler runs on the connection's executor, so forget is posted back
            // to the Listener strand, which owns connections_. Capturing self and conn keeps both
            // alive until forget runs.
            asio::co_spawn(conn->strand(), conn->run(), [self, conn](std::exception_ptr) {
                asio::post(self->strand_, [self, conn] { self->forget(conn); });
            });
        }

        boost::system::error_code ignored;
        acceptor_.close(ignored);
        // These loops do not suspend, so no posted forget can change connections_ while they
        // iterate.
        for (const auto& c : connections_) c->request_stop();
        // Either every connection ends within grace_, or the remaining ones are closed by force
        // and given one more second.
        co_await wait_drained(grace_);
        for (const auto& c : connections_) c->force_close();
        co_await wait_drained(std::chrono::seconds(1));
    }

    asio::any_io_executor next_executor() {
        if (spread_.empty()) return strand_.get_inner_executor();
        // Round robin: with three executors, connections go to 0, 1, 2, 0, 1 and so on.
        return spread_[next_++ % spread_.size()];
    }

    void forget(const std::shared_ptr<server::Connection>& conn) {
        connections_.erase(conn);
        // Cancelling the timer wakes wait_drained early once the last connection is gone.
        if (connections_.empty()) drained_.cancel();
    }

    asio::awaitable<void> wait_drained(std::chrono::milliseconds limit) {
        // With connections still open, the wait ends at the limit or when forget cancels the
        // timer.
        if (connections_.empty()) co_return;
        drained_.expires_after(limit);
        co_await drained_.async_wait(as_tuple(use_awaitable));
    }

    server::Strand strand_;
    tcp::acceptor acceptor_;
    std::shared_ptr<asio::ssl::context> tls_;
    std::shared_ptr<const http::Router> router_;
    server::Limits limits_;
    std::chrono::milliseconds grace_;
    asio::steady_timer drained_;
    std::unordered_set<std::shared_ptr<server::Connection>> connections_;
    std::vector<asio::any_io_executor> spread_;
    std::size_t next_ = 0;
    bool stopping_ = false;
};

}  // namespace

asio::awaitable<Result<void>> serve(std::shared_ptr<AppState> state, std::string cert_pem,
                                    std::string key_pem, std::shared_ptr<ShutdownSignal> shutdown,
                                    ServeOptions options) {
    // Initialises the OpenSSL library before any context is built.
    OPENSSL_init_ssl(0, nullptr);
    const BindAddress bind = state->bind();
    auto router = std::make_shared<const http::Router>(
        state, http::RouterOptions{.blocking = options.blocking});

    // The context is built on the blocking pool, and a failure there is returned as the error of
    // this run.
    auto tls = co_await run_blocking(options.blocking, [&cert_pem, &key_pem] {
        return make_server_context(cert_pem, key_pem);
    });
    if (!tls) co_return std::move(tls).error();

    const auto executor = co_await asio::this_coro::executor;
    auto listener = std::make_shared<Listener>(asio::make_strand(executor), std::move(*tls), router, options);
    // Weak: the signal may outlive this run (and its event loop).
    shutdown->on_fire([weak = std::weak_ptr<Listener>(listener)] {
        if (auto l = weak.lock()) l->stop();
    });

    log::info("vimo companion listening (TLS) on " + bind.to_string());
    // The listener runs on its own strand. Its Result is this function's result: either a bind
    // failure or success after draining.
    co_return co_await asio::co_spawn(listener->strand(), listener->run(bind, options.on_listening),
                                      use_awaitable);
}

}  // namespace vimo::engine
