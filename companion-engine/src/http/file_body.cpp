/*
 * Streams a fixed byte count from an open descriptor as a response body. Each next() reads into a
 * single reused buffer on the blocking executor and hands out a view of it. That view stays valid
 * only until the following call.
 */
#include "http/file_body.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lib/blocking.hpp"

namespace vimo::engine::http {

// The buffer is capped at count, so a small file never gets a full chunk-size buffer; for example,
// count 100 with chunk size 65536 gives a 100-byte buffer.
FileBody::FileBody(int fd, std::uint64_t count, std::size_t chunk_size,
                   boost::asio::any_io_executor blocking)
    : fd_(fd),
      remaining_(count),
      capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk_size))),
      blocking_(std::move(blocking)) {}

FileBody::~FileBody() {
    if (fd_ >= 0) ::close(fd_);
}

boost::asio::awaitable<Chunk> FileBody::next() {
    if (remaining_ == 0) co_return Chunk{ChunkStatus::end, {}};
    // Allocated on first use, so a body that is never read costs no buffer.
    if (!buffer_) buffer_ = std::make_unique<char[]>(capacity_);

    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, capacity_));
    char* const buf = buffer_.get();
    const int fd = fd_;
    // fd, buf and want are captured by value because the lambda runs on the blocking executor
    // while this coroutine is suspended.
    const ssize_t got = co_await run_blocking(blocking_, [fd, buf, want]() -> ssize_t {
        std::size_t done = 0;
        while (done < want) {
            const ssize_t n = ::read(fd, buf + done, want - done);
            if (n < 0 && errno == EINTR) continue;
            // A partial read is reported as data; if the error persists, the following call fails
            // the body.
            if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
            if (n == 0) break;  // the file got shorter
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(done);
    });
    if (got <= 0) {
        // Read error, or the file ended before the promised length: abort
        // rather than send fewer bytes than content-length announced.
        remaining_ = 0;
        co_return Chunk{ChunkStatus::failed, {}};
    }
    remaining_ -= static_cast<std::uint64_t>(got);
    co_return Chunk{ChunkStatus::data, boost::asio::const_buffer(buf, static_cast<std::size_t>(got))};
}

}  // namespace vimo::engine::http
