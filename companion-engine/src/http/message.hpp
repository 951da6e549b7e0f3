#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vimo::engine::http {

struct Header {
    std::string name;  // lower case
    std::string value;
};

// One request, as either front end (HTTP/1.1 or HTTP/2) hands it to the router.
struct Request {
    std::string method;                  // "GET", "HEAD", ...
    std::string path;                    // the target's path, still percent-encoded
    std::string query;                   // the raw query, without the "?"
    std::vector<Header> headers;         // in arrival order, names lower-cased
    boost::asio::ip::tcp::endpoint peer; // remote address of the connection

    // The first header with this (lower-case) name, or null.
    const std::string* header(std::string_view lower_name) const;
};

enum class ChunkStatus { data, end, failed };

// The next piece of a streamed body. For data, bytes stays valid until the
// next call to next() or until the source is destroyed.
struct Chunk {
    ChunkStatus status = ChunkStatus::end;
    boost::asio::const_buffer bytes;
};

// An asynchronous source of body bytes. The front end asks for the next chunk
// only after the previous one has been handed on (back-pressure). Destroying
// the source releases what it holds (the file, the child process).
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual boost::asio::awaitable<Chunk> next() = 0;
};

struct Response {
    unsigned status = 200;
    // In sending order, names lower-cased. A body of known length carries its
    // own content-length header; for text bodies the front end adds it.
    std::vector<Header> headers;
    std::variant<std::monostate, std::string, std::unique_ptr<BodySource>> body;

    const std::string* header(std::string_view lower_name) const;

    // A short plain-text answer ("text/plain; charset=utf-8").
    static Response text(unsigned status, std::string body);
    // A JSON record with status 200.
    static Response json(std::string body);
    // A status with no body at all.
    static Response empty(unsigned status);
};

}  // namespace vimo::engine::http
