/*
 * Reads a whole file with raw POSIX calls, retrying reads interrupted by a signal, and yields its
 * text only if opening, reading and closing complete and the bytes are valid UTF-8; any failure
 * gives nothing.
 */
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "tls/files.hpp"
#include "vimo/protocol/utf8.hpp"

namespace vimo::engine::tls_detail {

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Validation runs on the whole content, so a multi-byte character split across two 16 KiB
    // reads is never judged half-read.
    if (!protocol::is_valid_utf8(out)) return std::nullopt;
    return out;
}

}  // namespace vimo::engine::tls_detail
