/*
 * Serves HTTP/2 on one connection by feeding the bytes it reads into an nghttp2 server session and
 * writing out whatever the session produces. run reads the socket into nghttp2, whose callbacks
 * build a Stream for each request, spawn handle once the request is complete, and queue the
 * response; schedule_write keeps at most one write_loop running, and that loop drains nghttp2
 * output in batches. Streamed bodies are pulled one chunk at a time: read_body defers the stream,
 * fetch awaits the next chunk on the strand and resumes the stream, and send_data copies chunk
 * bytes straight into out_. The writing_ and dead_ flags coordinate the reader, the writer and the
 * fetchers.
 */
#include "lib/server/h2_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cstring>

#include "lib/server/connection.hpp"

namespace vimo::engine::server {

namespace asio = boost::asio;
using asio::as_tuple;
using asio::use_awaitable;

namespace {

constexpr std::size_t kHeaderLimit = 128 * 1024;
// Checked before each nghttp2_session_mem_send call, so a batch can pass this size by whatever the
// last call returned.
constexpr std::size_t kWriteBatch = 256 * 1024;
constexpr std::size_t kReadBuffer = 64 * 1024;
// Sent to the client in the first SETTINGS frame.
constexpr std::uint32_t kMaxConcurrentStreams = 100;

// nghttp2 passes names and values as byte pointers, and the view is only valid during the
// callback.
std::string_view as_view(const uint8_t* p, size_t n) { return {reinterpret_cast<const char*>(p), n}; }

}  // namespace

// Per-request state held in streams_ through a shared_ptr. The handle and fetch coroutines hold
// their own references, so a Stream outlives its map entry when the peer closes it early.
struct H2Session::Stream {
    std::int32_t id = 0;
    http::Request request;
    std::size_t header_bytes = 0;
    // Set when handle is spawned; later header fields and END_STREAM frames for this stream are
    // then ignored.
    bool dispatched = false;
    // Set by on_stream_close, so coroutines still holding the Stream stop instead of submitting to
    // nghttp2.
    bool closed = false;

    // The answer being sent: a text body, or a streamed one.
    std::string text;
    std::size_t text_sent = 0;
    std::unique_ptr<http::BodySource> source;
    // The unsent remainder of the latest chunk; send_data advances it as DATA frames are written.
    const std::uint8_t* pending = nullptr;
    std::size_t pending_len = 0;
    // Guards against a second fetch while one is awaiting the source. eof and failed are final
    // states.
    bool fetching = false;
    bool eof = false;
    bool failed = false;
};

// Registers the static callbacks with this object as user data. The callbacks struct is deleted
// right away because the session keeps its own copy.
H2Session::H2Session(std::shared_ptr<Connection> connection)
    : conn_(std::move(connection)), write_done_(conn_->strand()) {
    nghttp2_session_callbacks* cbs = nullptr;
    nghttp2_session_callbacks_new(&cbs);
    nghttp2_session_callbacks_set_on_begin_headers_callback(cbs, &H2Session::on_begin_headers);
    nghttp2_session_callbacks_set_on_header_callback(cbs, &H2Session::on_header);
    nghttp2_session_callbacks_set_on_frame_recv_callback(cbs, &H2Session::on_frame_recv);
    nghttp2_session_callbacks_set_on_stream_close_callback(cbs, &H2Session::on_stream_close);
    nghttp2_session_callbacks_set_send_data_callback(cbs, &H2Session::send_data);
    nghttp2_session_server_new(&session_, cbs, this);
    nghttp2_session_callbacks_del(cbs);
}

// session_ stays null if nghttp2_session_server_new failed.
H2Session::~H2Session() {
    if (session_ != nullptr) nghttp2_session_del(session_);
}

asio::awaitable<void> H2Session::run() {
    // Keeps the session alive for the whole read loop, even if the connection drops its reference.
    auto self = shared_from_this();
    std::weak_ptr<H2Session> weak = self;
    // Holds only a weak pointer, so a stop request after the session is gone does nothing. The
    // handler is cleared once reading ends.
    conn_->set_stop_handler([weak] {
        if (auto s = weak.lock()) s->go_away();
    });

    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams},
    };
    nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    // A connection that is already stopping gets its GOAWAY queued right behind the SETTINGS
    // frame.
    if (conn_->stopping()) go_away();
    schedule_write();

    std::vector<std::uint8_t> in(kReadBuffer);
    while (!dead_) {
        auto [ec, n] = co_await conn_->stream().async_read_some(asio::buffer(in), as_tuple(use_awaitable));
        // The write loop may have set dead_ while this read was pending.
        if (ec || dead_) break;
        // nghttp2 runs the callbacks synchronously inside this call, for every frame in the n
        // bytes.
        const ssize_t used = nghttp2_session_mem_recv(session_, in.data(), n);
        if (used < 0) {
            // Protocol error: nghttp2 has queued a GOAWAY; send it, then hang up.
            nghttp2_session_terminate_session(session_, NGHTTP2_PROTOCOL_ERROR);
            schedule_write();
            break;
        }
        update_deadline();
        schedule_write();
    }
    // With no write in flight there is nothing to wait for, so the session ends now.
    if (!writing_) dead_ = true;
    conn_->set_stop_handler(nullptr);
    // Let a final GOAWAY go out before the connection closes the socket; the
    // write loop wakes us when it ends (and the watchdog bounds the write).
    if (writing_ && !dead_) {
        // The expiry is pushed out as far as it goes, so only write_loop's cancel wakes this wait.
        write_done_.expires_at(asio::steady_timer::time_point::max());
        co_await write_done_.async_wait(as_tuple(use_awaitable));
    }
    dead_ = true;
}

void H2Session::go_away() {
    if (dead_) return;
    nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE, nghttp2_session_get_last_proc_stream_id(session_),
                          NGHTTP2_NO_ERROR, nullptr, 0);
    schedule_write();
}

void H2Session::update_deadline() {
    // Otherwise this would replace the write deadline that write_loop set.
    if (writing_) return;  // the write in flight carries its own deadline
    if (streams_.empty()) {
        // The idle limit applies only when no streams are open; an open stream may wait a long
        // time without any traffic.
        conn_->expire_in(conn_->limits().idle);
    } else {
        conn_->no_deadline();  // waiting on a body source or on the peer's window
    }
}

// writing_ stays true until write_loop returns, so calls made during a write are absorbed. The
// loop polls nghttp2 again after each write and picks up anything queued in the meantime.
void H2Session::schedule_write() {
    if (writing_ || dead_) return;
    writing_ = true;
    asio::co_spawn(conn_->strand(), write_loop(), asio::detached);
}

asio::awaitable<void> H2Session::write_loop() {
    auto self = shared_from_this();
    while (!dead_) {
        // send_data appends DATA frames to out_ during mem_send, so the buffer must be cleared
        // before the batch starts.
        out_.clear();
        while (out_.size() < kWriteBatch) {
            const std::uint8_t* data = nullptr;
            // Frames whose body is flagged NO_COPY reach out_ through send_data instead of through
            // data.
            const ssize_t n = nghttp2_session_mem_send(session_, &data);
            // A negative result is a fatal session error.
            if (n < 0) {
                dead_ = true;
                break;
            }
            if (n == 0) break;
            out_.insert(out_.end(), data, data + n);
        }
        // An empty batch means nghttp2 has nothing more to send; writing_ is then cleared below.
        if (out_.empty() || dead_) break;
        conn_->expire_in(conn_->limits().write);
        auto [ec, n] = co_await asio::async_write(conn_->stream(), asio::buffer(out_), as_tuple(use_awaitable));
        if (ec) {
            dead_ = true;
            break;
        }
    }
    writing_ = false;
    // Wakes run if it is waiting for this final write.
    write_done_.cancel();
    // nghttp2 wants neither to read nor to write once a GOAWAY has gone out and no streams remain.
    if (dead_ || (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0)) {
        // Finished (GOAWAY done and no streams left) or broken: end the connection.
        dead_ = true;
        conn_->close_socket();
    } else {
        update_deadline();
    }
}

// Only request HEADERS open a Stream. Its raw pointer is stored as nghttp2 stream user data, so
// on_header can find it without a map lookup.
int H2Session::on_begin_headers(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
    auto* self = static_cast<H2Session*>(user);
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    auto stream = std::make_shared<Stream>();
    stream->id = frame->hd.stream_id;
    stream->request.peer = self->conn_->peer();
    nghttp2_session_set_stream_user_data(session, stream->id, stream.get());
    self->streams_[stream->id] = std::move(stream);
    return 0;
}

int H2Session::on_header(nghttp2_session* session, const nghttp2_frame* frame, const uint8_t* name,
                         size_t namelen, const uint8_t* value, size_t valuelen, uint8_t, void*) {
    if (frame->hd.type != NGHTTP2_HEADERS) return 0;
    auto* stream = static_cast<Stream*>(nghttp2_session_get_stream_user_data(session, frame->hd.stream_id));
    // Headers arriving after dispatch would change a request that handle is already using.
    if (stream == nullptr || stream->dispatched) return 0;
    stream->header_bytes += namelen + valuelen + 32;
    // Returning this error makes nghttp2 reset only this stream, not the whole connection.
    if (stream->header_bytes > kHeaderLimit) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;

    const std::string_view n = as_view(name, namelen);
    const std::string_view v = as_view(value, valuelen);
    // Other pseudo-headers such as :authority and :scheme are dropped.
    if (n == ":method") {
        stream->request.method = v;
    } else if (n == ":path") {
        // "/a?b=1" becomes path "/a" and query "b=1". Without a '?', substr(0, npos) keeps the
        // whole value and the query is empty.
        const auto q = v.find('?');
        stream->request.path = v.substr(0, q);
        stream->request.query = q == std::string_view::npos ? std::string_view() : v.substr(q + 1);
    } else if (!n.empty() && n.front() != ':') {
        // nghttp2 has already refused upper-case names.
        stream->request.headers.push_back({std::string(n), std::string(v)});
    }
    return 0;
}

// The request counts as complete when HEADERS or DATA arrives with END_STREAM; that is when handle
// is spawned.
int H2Session::on_frame_recv(nghttp2_session* session, const nghttp2_frame* frame, void* user) {
    auto* self = static_cast<H2Session*>(user);
    if ((frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) ||
        (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) == 0) {
        return 0;
    }
    const auto it = self->streams_.find(frame->hd.stream_id);
    if (it == self->streams_.end() || it->second->dispatched) return 0;
    (void)session;
    it->second->dispatched = true;
    asio::co_spawn(self->conn_->strand(), self->handle(it->second), asio::detached);
    return 0;
}

// Drops the map's reference, but coroutines that still hold the Stream see closed and stop.
int H2Session::on_stream_close(nghttp2_session*, int32_t stream_id, uint32_t, void* user) {
    auto* self = static_cast<H2Session*>(user);
    const auto it = self->streams_.find(stream_id);
    if (it != self->streams_.end()) {
        it->second->closed = true;
        self->streams_.erase(it);
    }
    return 0;
}

asio::awaitable<void> H2Session::handle(std::shared_ptr<Stream> stream) {
    auto self = shared_from_this();
    // HEAD is noted before the request goes to the router.
    const bool head = stream->request.method == "HEAD";
    http::Response response = co_await conn_->router().handle(stream->request);
    if (dead_ || stream->closed) co_return;  // the client reset the stream meanwhile
    submit_response(*stream, std::move(response), head);
    schedule_write();
}

void H2Session::submit_response(Stream& stream, http::Response response, bool head) {
    const std::string status = std::to_string(response.status);
    auto* text = std::get_if<std::string>(&response.body);
    auto* source = std::get_if<std::unique_ptr<http::BodySource>>(&response.body);
    // A null BodySource is treated as no body.
    const bool streamed = source != nullptr && *source != nullptr;

    std::string length;
    // Only unstreamed bodies that lack the header get one: a 5-byte text gives "5", and a body
    // that is neither text nor a source gives "0".
    if (!streamed && response.header("content-length") == nullptr) {
        length = std::to_string(text ? text->size() : 0);
    }

    // The entries point into status, length and response.headers, and all of them live until
    // nghttp2_submit_response returns.
    std::vector<nghttp2_nv> nva;
    nva.reserve(response.headers.size() + 2);
    auto add = [&nva](std::string_view n, std::string_view v) {
        nva.push_back({reinterpret_cast<uint8_t*>(const_cast<char*>(n.data())),
                       reinterpret_cast<uint8_t*>(const_cast<char*>(v.data())), n.size(), v.size(),
                       NGHTTP2_NV_FLAG_NONE});
    };
    add(":status", status);
    for (const http::Header& h : response.headers) add(h.name, h.value);
    if (!length.empty()) add("content-length", length);

    // A HEAD response keeps the content-length of the body it leaves out.
    const bool has_body = !head && (streamed || (text != nullptr && !text->empty()));
    if (!has_body) {
        // Without a data provider, the HEADERS frame ends the stream.
        nghttp2_submit_response(session_, stream.id, nva.data(), nva.size(), nullptr);
        return;
    }
    // The body moves into the Stream because the provider's pointer must stay valid until nghttp2
    // has read all of it.
    if (streamed) {
        stream.source = std::move(*source);
    } else {
        stream.text = std::move(*text);
    }
    nghttp2_data_provider provider{};
    provider.source.ptr = &stream;
    provider.read_callback = &H2Session::read_body;
    // nghttp2 copies the header texts before returning.
    nghttp2_submit_response(session_, stream.id, nva.data(), nva.size(), &provider);
}

ssize_t H2Session::read_body(nghttp2_session*, int32_t, uint8_t* buf, size_t length, uint32_t* flags,
                             nghttp2_data_source* src, void* user) {
    auto* self = static_cast<H2Session*>(user);
    auto* stream = static_cast<Stream*>(src->ptr);

    if (!stream->source) {
        // A 20000-byte text with length 16384 sends 16384 bytes, then 3616 bytes on the next call,
        // which also sets EOF.
        const std::size_t n = std::min(length, stream->text.size() - stream->text_sent);
        std::memcpy(buf, stream->text.data() + stream->text_sent, n);
        stream->text_sent += n;
        if (stream->text_sent == stream->text.size()) *flags |= NGHTTP2_DATA_FLAG_EOF;
        return static_cast<ssize_t>(n);
    }
    // Only the byte count is returned here; send_data copies the bytes when the frame is written.
    if (stream->pending_len > 0) {
        // send_data copies the bytes straight from the chunk into the output.
        *flags |= NGHTTP2_DATA_FLAG_NO_COPY;
        return static_cast<ssize_t>(std::min(length, stream->pending_len));
    }
    // Ends the stream with an empty DATA frame.
    if (stream->eof) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    if (stream->failed) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;  // resets this stream only
    // No chunk is ready: a fetch starts, and the deferred stream is resumed by fetch.
    self->start_fetch(*stream);
    return NGHTTP2_ERR_DEFERRED;
}

int H2Session::send_data(nghttp2_session*, nghttp2_frame* frame, const uint8_t* framehd, size_t length,
                         nghttp2_data_source* src, void* user) {
    auto* self = static_cast<H2Session*>(user);
    auto* stream = static_cast<Stream*>(src->ptr);
    // Payload is taken only from the current chunk.
    if (length > stream->pending_len) return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    auto& out = self->out_;
    // The DATA frame header is always 9 bytes.
    out.insert(out.end(), framehd, framehd + 9);
    const std::size_t padlen = frame->data.padlen;
    // padlen includes the pad-length byte itself, so a padlen of 1 writes just that byte, holding
    // 0, with no padding after it.
    if (padlen > 0) out.push_back(static_cast<std::uint8_t>(padlen - 1));
    out.insert(out.end(), stream->pending, stream->pending + length);
    if (padlen > 1) out.insert(out.end(), padlen - 1, 0);
    stream->pending += length;
    stream->pending_len -= length;
    // The chunk is all copied out: its buffer is free for the next read.
    if (stream->pending_len == 0) self->start_fetch(*stream);
    return 0;
}

void H2Session::start_fetch(Stream& stream) {
    if (stream.fetching || stream.eof || stream.failed) return;
    const auto it = streams_.find(stream.id);
    // A stream that is already closed gets no fetch.
    if (it == streams_.end()) return;
    stream.fetching = true;
    // Always later, never inside the nghttp2 callback that asked: a source
    // that answers at once would otherwise resume a stream that is not yet
    // deferred.
    asio::post(conn_->strand(), [self = shared_from_this(), s = it->second] {
        asio::co_spawn(self->conn_->strand(), self->fetch(s), asio::detached);
    });
}

asio::awaitable<void> H2Session::fetch(std::shared_ptr<Stream> stream) {
    auto self = shared_from_this();
    // Starts out as failed, so an exception thrown by the source counts as a failed chunk.
    http::Chunk chunk{http::ChunkStatus::failed, {}};
    try {
        chunk = co_await stream->source->next();
    } catch (const std::exception&) {
    }
    stream->fetching = false;
    if (dead_ || stream->closed) co_return;
    switch (chunk.status) {
        case http::ChunkStatus::data:
            stream->pending = static_cast<const std::uint8_t*>(chunk.bytes.data());
            stream->pending_len = chunk.bytes.size();
            break;
        case http::ChunkStatus::end: stream->eof = true; break;
        case http::ChunkStatus::failed: stream->failed = true; break;
    }
    // Resumes only if nghttp2 still knows the stream; read_body then reports the new data, EOF or
    // failure.
    if (nghttp2_session_get_stream_user_data(session_, stream->id) != nullptr) {
        nghttp2_session_resume_data(session_, stream->id);
    }
    schedule_write();
}

}  // namespace vimo::engine::server
