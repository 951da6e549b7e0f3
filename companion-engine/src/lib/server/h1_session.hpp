#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "http/message.hpp"

namespace vimo::engine::server {

class Connection;

// HTTP/1.1 over an established TLS connection: keep-alive, requests
// answered one after another (pipelined requests wait in the buffer).
class H1Session {
public:
    explicit H1Session(Connection& connection) : conn_(connection) {}
    boost::asio::awaitable<void> run();

private:
    enum class Phase { idle, busy };

    // Writes the answer; false when the connection can't go on.
    boost::asio::awaitable<bool> write_response(http::Response& response, bool head,
                                                unsigned version, bool keep_alive);
    boost::asio::awaitable<void> write_error(unsigned status, unsigned version);

    Connection& conn_;
    boost::beast::flat_buffer buffer_;
    Phase phase_ = Phase::idle;
};

}  // namespace vimo::engine::server
