/*
 * Serves one shared file either whole with a 200 or as a single byte range with a 206.
 * resolve_file first turns the query into a path or a ready error answer. The open, fstat, range
 * parse and seek then happen in one run_blocking call, whose findings come back as an Opened
 * record. Headers are built from the range and the total length, and the open descriptor, already
 * positioned at the first byte, goes to a FileBody for the transfer.
 */
#include "http/stream_handler.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <variant>

#include "http/file_body.hpp"
#include "http/header_value.hpp"
#include "http/mime_types.hpp"
#include "http/range.hpp"
#include "lib/blocking.hpp"
#include "shares/resolve.hpp"

namespace vimo::engine::http {
namespace {

// What one trip to the blocking pool found out about the file.
struct Opened {
    // Defaults to not_found, so each early return in the blocking lambda that leaves it unset
    // becomes a 404.
    enum class Outcome { ok, not_found, seek_failed } outcome = Outcome::not_found;
    // Meaningful only when outcome is ok; the failure paths close the descriptor before returning.
    int fd = -1;
    std::uint64_t total = 0;
    // Parsed inside the lambda because parsing needs the file size. It stays empty when there is
    // no header or an unusable one, and the whole file is then sent.
    std::optional<ByteRange> range;
};

}  // namespace

boost::asio::awaitable<Response> stream_handler(const AppState& state, const Request& request,
                                                const QueryMap& query,
                                                boost::asio::any_io_executor blocking) {
    auto resolved = resolve_file(state, query);
    // An error answer from resolve_file is returned unchanged.
    if (auto* answer = std::get_if<Response>(&resolved)) co_return std::move(*answer);
    const std::filesystem::path path = std::get<std::filesystem::path>(std::move(resolved));

    std::optional<std::string> range_header;
    // A range header that holds bytes other than visible ASCII and tab is ignored, so the whole
    // file is served.
    if (const std::string* value = request.header("range"); value != nullptr && is_visible_ascii_or_tab(*value)) {
        range_header = *value;
    }

    // Open, look at the file and seek, all in one trip to the blocking pool.
    // O_NONBLOCK keeps a FIFO in the share from holding a pool thread
    // forever; it has no effect on regular files, the only kind served.
    Opened opened;
    try {
        opened = co_await run_blocking(blocking, [&path, &range_header]() -> Opened {
            Opened o;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0) return o;
            struct stat st {};
            // Directories, devices and FIFOs are closed and reported as not found.
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                ::close(fd);
                return o;
            }
            o.total = static_cast<std::uint64_t>(st.st_size);
            if (range_header) o.range = parse_range(*range_header, o.total);
            // With no range the descriptor is still seeked, to offset 0.
            const auto first = static_cast<off_t>(o.range ? o.range->start : 0);
            if (::lseek(fd, first, SEEK_SET) != first) {
                ::close(fd);
                o.outcome = Opened::Outcome::seek_failed;
                return o;
            }
            o.outcome = Opened::Outcome::ok;
            o.fd = fd;
            return o;
        });
    } catch (const std::exception&) {
        // An exception thrown on the pool is answered the same way as a missing file.
        co_return Response::text(404, "not found");
    }
    if (opened.outcome == Opened::Outcome::seek_failed) co_return Response::text(500, "seek failed");
    if (opened.outcome != Opened::Outcome::ok) co_return Response::text(404, "not found");

    const std::optional<ByteRange>& range = opened.range;
    const std::uint64_t total = opened.total;
    const std::uint64_t first = range ? range->start : 0;
    // The end is inclusive: range 100-199 of a 1000-byte file gives count 100, and no range gives
    // count 1000.
    const std::uint64_t count = range ? range->end - range->start + 1 : total;
    const std::string_view content_type = mime_type_for_name(path.filename().native());

    Response r;
    r.status = range ? 206 : 200;
    r.headers.push_back({"content-type", std::string(content_type)});
    r.headers.push_back({"accept-ranges", "bytes"});
    r.headers.push_back({"content-length", std::to_string(count)});
    if (range) {
        // For that example the header is "bytes 100-199/1000".
        r.headers.push_back({"content-range", "bytes " + std::to_string(first) + "-" +
                                                  std::to_string(first + count - 1) + "/" +
                                                  std::to_string(total)});
    }
    // The body receives the descriptor, the byte count, the chunk size and the blocking pool, so
    // later reads use the same pool.
    r.body = std::make_unique<FileBody>(opened.fd, count, kStreamChunkSize, std::move(blocking));
    co_return r;
}

}  // namespace vimo::engine::http
