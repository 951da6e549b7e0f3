#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <memory>

#include "http/message.hpp"

namespace vimo::engine::http {

// Streams count bytes of an open file from its current position, one chunk
// of at most chunk_size bytes per next(), each read on the blocking pool.
// Owns the descriptor. A file that ends early fails the body.
class FileBody final : public BodySource {
public:
    FileBody(int fd, std::uint64_t count, std::size_t chunk_size, boost::asio::any_io_executor blocking);
    ~FileBody() override;
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    boost::asio::awaitable<Chunk> next() override;

private:
    int fd_;
    std::uint64_t remaining_;
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    boost::asio::any_io_executor blocking_;
};

}  // namespace vimo::engine::http
