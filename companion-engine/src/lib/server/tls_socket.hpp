#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vimo::engine::server {

// A TLS stream that lets OpenSSL read and write the socket itself (no memory
// BIO pair in between): bytes are encrypted straight into the kernel, and one
// SSL_write moves a whole chunk, many records, without a round trip through
// the event loop per record. Waiting for readiness is left to the loop.
// One read and one write may be in flight at the same time.
class TlsSocket {
public:
    using executor_type = boost::asio::any_io_executor;
    using next_layer_type = boost::asio::ip::tcp::socket;

    TlsSocket(boost::asio::ip::tcp::socket socket, SSL_CTX* ctx);
    ~TlsSocket();
    TlsSocket(const TlsSocket&) = delete;
    TlsSocket& operator=(const TlsSocket&) = delete;

    executor_type get_executor() { return socket_.get_executor(); }
    next_layer_type& next_layer() { return socket_; }
    SSL* native_handle() { return ssl_; }

    template <class Token>
    auto async_handshake(Token&& token) {
        return async_ssl([](SSL* ssl, std::size_t& n) {
            const int r = SSL_accept(ssl);
            n = 0;
            return r;
        }, std::forward<Token>(token));
    }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        const boost::asio::mutable_buffer b = first_buffer(buffers);
        return async_ssl([b](SSL* ssl, std::size_t& n) { return SSL_read_ex(ssl, b.data(), b.size(), &n); },
                         std::forward<Token>(token), b.size() == 0);
    }

    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        const boost::asio::const_buffer b = gather(buffers);
        return async_ssl([b](SSL* ssl, std::size_t& n) { return SSL_write_ex(ssl, b.data(), b.size(), &n); },
                         std::forward<Token>(token), b.size() == 0);
    }

    // Sends close_notify; does not wait for the peer's.
    template <class Token>
    auto async_shutdown(Token&& token) {
        return async_ssl([](SSL* ssl, std::size_t& n) {
            n = 0;
            const int r = SSL_shutdown(ssl);
            return r >= 0 ? 1 : r;
        }, std::forward<Token>(token));
    }

private:
    template <class Buffers>
    static boost::asio::mutable_buffer first_buffer(const Buffers& buffers) {
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers); ++it) {
            boost::asio::mutable_buffer b(*it);
            if (b.size() != 0) return b;
        }
        return {};
    }

    // Small pieces (a header and a short body) go out as one record; a large
    // first piece is written on its own.
    template <class Buffers>
    boost::asio::const_buffer gather(const Buffers& buffers) {
        constexpr std::size_t kGatherLimit = 64 * 1024;
        auto it = boost::asio::buffer_sequence_begin(buffers);
        const auto end = boost::asio::buffer_sequence_end(buffers);
        while (it != end && boost::asio::const_buffer(*it).size() == 0) ++it;
        if (it == end) return {};
        const boost::asio::const_buffer first(*it);
        auto next = it;
        ++next;
        if (next == end || first.size() >= kGatherLimit / 4) return first;
        scratch_.clear();
        for (; it != end && scratch_.size() < kGatherLimit; ++it) {
            const boost::asio::const_buffer b(*it);
            const std::size_t take = std::min(b.size(), kGatherLimit - scratch_.size());
            const auto* p = static_cast<const unsigned char*>(b.data());
            scratch_.insert(scratch_.end(), p, p + take);
        }
        return boost::asio::buffer(scratch_);
    }

    // Runs op (an SSL call reporting bytes through n) until it succeeds or
    // fails, waiting for the socket whenever OpenSSL asks to. The first
    // attempt is posted, so completion never happens inside the initiating
    // call.
    template <class Op, class Token>
    auto async_ssl(Op op, Token&& token, bool nothing_to_do = false) {
        return boost::asio::async_compose<Token, void(boost::system::error_code, std::size_t)>(
            [this, op, nothing_to_do, started = false](auto& self, boost::system::error_code ec = {}) mutable {
                if (!started) {
                    started = true;
                    boost::asio::post(socket_.get_executor(), std::move(self));
                    return;
                }
                if (ec) return self.complete(ec, 0);
                // Once the socket is closed its descriptor number may belong
                // to another connection: never hand it to OpenSSL again.
                if (!socket_.is_open()) return self.complete(boost::asio::error::operation_aborted, 0);
                if (nothing_to_do) return self.complete({}, 0);
                std::size_t n = 0;
                ERR_clear_error();
                errno = 0;
                const int r = op(ssl_, n);
                if (r > 0) return self.complete({}, n);
                switch (SSL_get_error(ssl_, r)) {
                    case SSL_ERROR_WANT_READ:
                        return socket_.async_wait(next_layer_type::wait_read, std::move(self));
                    case SSL_ERROR_WANT_WRITE:
                        return socket_.async_wait(next_layer_type::wait_write, std::move(self));
                    default:
                        return self.complete(failure(r), 0);
                }
            },
            token, socket_);
    }

    boost::system::error_code failure(int r);

    boost::asio::ip::tcp::socket socket_;
    SSL* ssl_ = nullptr;
    std::vector<unsigned char> scratch_;
};

}  // namespace vimo::engine::server
