/*
 * Serves HTTP/1.1 on one connection as a loop of read, route and write. Each request is read from
 * buffer_, which keeps bytes already received, by a fresh Beast parser; it is converted to an
 * http::Request and passed to the router. write_response sends a buffered answer in one write, or
 * a streamed body pulled piece by piece from a BodySource. The deadline follows the phase: idle
 * while waiting, header while reading, none while routing or fetching a piece, write while
 * sending. A stop closes the socket only when idle, so a request already begun is still answered.
 */
#include "lib/server/h1_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http.hpp>

#include "lib/server/connection.hpp"
#include "lib/text.hpp"

namespace vimo::engine::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::as_tuple;
using asio::use_awaitable;

namespace {

constexpr std::size_t kHeaderLimit = 128 * 1024;  // room for long query strings
constexpr std::size_t kBodyLimit = 64 * 1024;     // requests carry no body we use

// Example: the target "/vimo/v1/list?share=a&dir=b" gives path "/vimo/v1/list" and query
// "share=a&dir=b"; a target without "?" leaves the query empty. Header names are lowercased so
// that lookups by lowercase name, such as "range", match.
http::Request to_request(const bhttp::request<bhttp::string_body>& msg, const asio::ip::tcp::endpoint& peer) {
    http::Request req;
    req.method = std::string(msg.method_string());
    const std::string_view target = msg.target();
    const auto q = target.find('?');
    req.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) req.query = std::string(target.substr(q + 1));
    req.headers.reserve(8);
    for (const auto& field : msg) {
        std::string name(field.name_string());
        ascii_lower_in_place(name);
        req.headers.push_back({std::move(name), std::string(field.value())});
    }
    req.peer = peer;
    return req;
}

}  // namespace

asio::awaitable<void> H1Session::run() {
    auto& stream = conn_.stream();
    // The handler captures this, which is why the connection clears stop_handler_ once the session
    // is over.
    conn_.set_stop_handler([this] {
        // An idle connection has nothing to finish.
        if (phase_ == Phase::idle) conn_.close_socket();
    });

    bool clean_end = false;
    for (;;) {
        phase_ = Phase::idle;
        if (conn_.stopping()) {
            clean_end = true;
            break;
        }
        // Bytes left from an earlier read, such as a pipelined request, are parsed before any new
        // read.
        if (buffer_.size() == 0) {
            conn_.expire_in(conn_.limits().idle);
            // A stop while waiting here closes the socket, and the read error ends the loop
            // without a close_notify.
            auto [ec, n] = co_await stream.async_read_some(buffer_.prepare(16 * 1024), as_tuple(use_awaitable));
            if (ec) break;
            buffer_.commit(n);
        }
        // A request has begun; it is finished even if a stop comes now.
        phase_ = Phase::busy;
        conn_.expire_in(conn_.limits().header);
        // A fresh parser for each request; past its limits Beast fails with header_limit or
        // body_limit.
        bhttp::request_parser<bhttp::string_body> parser;
        parser.header_limit(kHeaderLimit);
        parser.body_limit(kBodyLimit);
        auto [ec, n] = co_await bhttp::async_read(stream, buffer_, parser, as_tuple(use_awaitable));
        if (ec) {
            if (ec == bhttp::error::header_limit) {
                // Beast encodes HTTP/1.1 as version 11.
                co_await write_error(431, 11);
            } else if (ec == bhttp::error::body_limit) {
                co_await write_error(413, 11);
            } else if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
                       ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message) {
                // A malformed request: answer it, then hang up.
                co_await write_error(400, 11);
            }
            break;
        }
        // The router may take as long as it needs; the write that follows sets a new deadline.
        conn_.no_deadline();

        const auto& msg = parser.get();
        const bool head = msg.method() == bhttp::verb::head;
        const bool keep_alive = msg.keep_alive();
        http::Response response = co_await conn_.router().handle(to_request(msg, conn_.peer()));
        // A stop that arrives during routing makes this the last answer, sent without keep-alive.
        const bool again = keep_alive && !conn_.stopping();
        if (!co_await write_response(response, head, msg.version(), again)) break;
        if (!again) {
            clean_end = true;
            break;
        }
    }

    if (clean_end) {
        // Say goodbye properly (close_notify), but don't wait long for the peer.
        conn_.expire_in(std::chrono::seconds(2));
        // The 2 s deadline lets the watchdog cut off a peer that never answers the shutdown.
        co_await stream.async_shutdown(as_tuple(use_awaitable));
    }
}

asio::awaitable<void> H1Session::write_error(unsigned status, unsigned version) {
    bhttp::response<bhttp::empty_body> msg{static_cast<bhttp::status>(status), version};
    msg.content_length(0);
    // The caller breaks after every error answer, so the peer is told the connection closes.
    msg.keep_alive(false);
    conn_.expire_in(conn_.limits().write);
    co_await bhttp::async_write(conn_.stream(), msg, as_tuple(use_awaitable));
}

asio::awaitable<bool> H1Session::write_response(http::Response& response, bool head, unsigned version,
                                                bool keep_alive) {
    auto& stream = conn_.stream();
    auto* source = std::get_if<std::unique_ptr<http::BodySource>>(&response.body);
    // A null body source counts as no source, so the buffered path sends an empty body.
    if (source != nullptr && *source == nullptr) source = nullptr;

    if (source == nullptr) {
        // Header and body in one write: one TLS record for a small answer.
        auto* text = std::get_if<std::string>(&response.body);
        bhttp::response<bhttp::string_body> msg{static_cast<bhttp::status>(response.status), version};
        for (const http::Header& h : response.headers) msg.insert(h.name, h.value);
        // Set from the text size even for HEAD, so a HEAD answer reports the GET length but sends
        // no body.
        msg.content_length(text ? text->size() : 0);
        msg.keep_alive(keep_alive);
        if (text != nullptr && !head) msg.body() = std::move(*text);
        conn_.expire_in(conn_.limits().write);
        if (head) {
            bhttp::response_serializer<bhttp::string_body> sr{msg};
            auto [ec, n] = co_await bhttp::async_write_header(stream, sr, as_tuple(use_awaitable));
            co_return !ec;
        }
        auto [ec, n] = co_await bhttp::async_write(stream, msg, as_tuple(use_awaitable));
        co_return !ec;
    }

    bhttp::response<bhttp::buffer_body> msg{static_cast<bhttp::status>(response.status), version};
    for (const http::Header& h : response.headers) msg.insert(h.name, h.value);
    // A streamed body with no content-length is sent chunked on HTTP/1.1; on HTTP/1.0 the
    // connection is closed after it.
    if (response.header("content-length") == nullptr) {
        if (version >= 11) {
            msg.chunked(true);
        } else {
            keep_alive = false;  // the end of the body is the end of the connection
        }
    }
    msg.keep_alive(keep_alive);

    bhttp::response_serializer<bhttp::buffer_body> sr{msg};
    // With data null and more true, the serializer writes only the header now and waits for body
    // buffers.
    msg.body().data = nullptr;
    msg.body().more = true;
    conn_.expire_in(conn_.limits().write);
    if (auto [ec, n] = co_await bhttp::async_write_header(stream, sr, as_tuple(use_awaitable)); ec) {
        co_return false;
    }
    if (head) co_return true;

    for (;;) {
        // No deadline while the source produces the next piece, which may wait on the disk pool.
        conn_.no_deadline();
        const http::Chunk chunk = co_await (*source)->next();
        // Returning false drops the connection mid-body, so the peer gets a short or unterminated
        // body instead of a complete one.
        if (chunk.status == http::ChunkStatus::failed) co_return false;  // cut the transfer
        conn_.expire_in(conn_.limits().write);
        if (chunk.status == http::ChunkStatus::end) {
            msg.body().data = nullptr;
            msg.body().size = 0;
            // With more false the serializer finishes the message, writing the final zero-length
            // chunk when chunked.
            msg.body().more = false;
            auto [ec, n] = co_await bhttp::async_write(stream, sr, as_tuple(use_awaitable));
            co_return !ec;
        }
        msg.body().data = const_cast<void*>(chunk.bytes.data());
        msg.body().size = chunk.bytes.size();
        msg.body().more = true;
        auto [ec, n] = co_await bhttp::async_write(stream, sr, as_tuple(use_awaitable));
        // need_buffer is how Beast reports that this piece has been consumed while more body is
        // expected, so it is the normal result for each piece.
        if (ec && ec != bhttp::error::need_buffer) co_return false;
    }
}

}  // namespace vimo::engine::server
