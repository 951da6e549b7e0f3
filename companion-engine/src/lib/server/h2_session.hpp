#pragma once

#include <nghttp2/nghttp2.h>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "http/message.hpp"

namespace vimo::engine::server {

class Connection;

// HTTP/2 over an established TLS connection, with nghttp2 doing the framing,
// flow control and stream bookkeeping. Bytes move only in the session's
// coroutines: the callbacks fill buffers, they never touch the socket.
class H2Session : public std::enable_shared_from_this<H2Session> {
public:
    explicit H2Session(std::shared_ptr<Connection> connection);
    ~H2Session();
    H2Session(const H2Session&) = delete;
    H2Session& operator=(const H2Session&) = delete;

    boost::asio::awaitable<void> run();

private:
    struct Stream;

    static int on_begin_headers(nghttp2_session*, const nghttp2_frame*, void*);
    static int on_header(nghttp2_session*, const nghttp2_frame*, const uint8_t*, size_t, const uint8_t*,
                         size_t, uint8_t, void*);
    static int on_frame_recv(nghttp2_session*, const nghttp2_frame*, void*);
    static int on_stream_close(nghttp2_session*, int32_t, uint32_t, void*);
    static int send_data(nghttp2_session*, nghttp2_frame*, const uint8_t*, size_t, nghttp2_data_source*,
                         void*);
    static ssize_t read_body(nghttp2_session*, int32_t, uint8_t*, size_t, uint32_t*, nghttp2_data_source*,
                             void*);

    boost::asio::awaitable<void> handle(std::shared_ptr<Stream> stream);
    boost::asio::awaitable<void> fetch(std::shared_ptr<Stream> stream);
    boost::asio::awaitable<void> write_loop();
    void start_fetch(Stream& stream);
    void submit_response(Stream& stream, http::Response response, bool head);
    void schedule_write();
    void update_deadline();
    void go_away();

    std::shared_ptr<Connection> conn_;
    nghttp2_session* session_ = nullptr;
    std::unordered_map<std::int32_t, std::shared_ptr<Stream>> streams_;
    std::vector<std::uint8_t> out_;
    boost::asio::steady_timer write_done_;  // cancelled when the write loop ends
    bool writing_ = false;
    bool dead_ = false;
};

}  // namespace vimo::engine::server
