#include "lib/server/tls_socket.hpp"

#include <boost/asio/error.hpp>

namespace vimo::engine::server {

TlsSocket::TlsSocket(boost::asio::ip::tcp::socket socket, SSL_CTX* ctx) : socket_(std::move(socket)) {
    boost::system::error_code ec;
    socket_.non_blocking(true, ec);
    ssl_ = SSL_new(ctx);
    if (ssl_ == nullptr) throw std::bad_alloc();
    SSL_set_fd(ssl_, static_cast<int>(socket_.native_handle()));
    SSL_set_accept_state(ssl_);
    // Retried writes may come from a moved buffer; a write finishes whole.
    SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_clear_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE);
    // A peer that hangs up without close_notify is an end of stream.
    SSL_set_options(ssl_, SSL_OP_IGNORE_UNEXPECTED_EOF);
}

TlsSocket::~TlsSocket() { SSL_free(ssl_); }

boost::system::error_code TlsSocket::failure(int r) {
    const int err = SSL_get_error(ssl_, r);
    if (err == SSL_ERROR_ZERO_RETURN) return boost::asio::error::eof;
    if (err == SSL_ERROR_SYSCALL && errno != 0) {
        return {errno, boost::system::system_category()};
    }
    const unsigned long code = ERR_get_error();
    if (code == 0) return boost::asio::error::eof;
    ERR_clear_error();
    return {static_cast<int>(code), boost::asio::error::get_ssl_category()};
}

}  // namespace vimo::engine::server
