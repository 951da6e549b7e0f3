#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <system_error>

#include "tls/files.hpp"

namespace vimo::engine::tls_detail {
namespace {

Error os_error(int err) { return Error(std::system_category().message(err)); }

std::string random_suffix() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device rd;
    std::string s;
    for (int i = 0; i < 4; ++i) {
        unsigned v = rd();
        for (int k = 0; k < 4; ++k, v >>= 4) s += kHex[v & 0xf];
    }
    return s;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable. Some file systems refuse fsync on a
// folder; the file is in place by then, so that is not worth failing over.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                   mode_t mode, bool exact_mode) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    // A unique name next to the target, so the final rename stays within
    // one file system; O_EXCL makes sure we never write into someone else's
    // file (or through a planted symlink).
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = path;
        temp += ".tmp-" + random_suffix();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt >= 16)) return os_error(errno);
    }
    // Still empty: fixing the mode now means the content is never visible
    // under looser permissions. Best effort; the creation mode already holds.
    if (exact_mode) ::fchmod(fd, mode);

    int err = 0;
    if (!write_all(fd, content)) {
        err = errno;
    } else if (::fsync(fd) != 0) {
        err = errno;
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return os_error(err);
    }
    sync_folder(folder);
    return {};
}

}  // namespace vimo::engine::tls_detail
