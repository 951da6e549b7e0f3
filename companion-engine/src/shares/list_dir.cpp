#include "shares/list_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "shares/resolve.hpp"
#include "shares/sort_key.hpp"
#include "vimo/protocol/classify.hpp"
#include "vimo/protocol/utf8.hpp"

namespace vimo::engine {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// A guess at the number of entries from the folder's own size, to grow the
// list once instead of many times for large folders.
std::size_t estimated_entries(int dir_fd) {
    struct stat st {};
    if (::fstat(dir_fd, &st) != 0 || st.st_size <= 0) return 16;
    const auto guess = static_cast<std::size_t>(st.st_size) / 32;
    return std::clamp<std::size_t>(guess, 16, std::size_t{1} << 18);
}

}  // namespace

Result<protocol::ListResponse, ShareError> list_dir(const ShareRoot& root, std::string_view rel) {
    auto dir = resolve(root, rel);
    if (!dir) return dir.error();

    // O_DIRECTORY turns "is a file" into a failure here; O_NOFOLLOW refuses a
    // symbolic link put in place of the folder after it was resolved.
    const int fd = ::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return ShareError::not_found;
    std::unique_ptr<DIR, DirCloser> stream(::fdopendir(fd));
    if (!stream) {
        ::close(fd);
        return ShareError::not_found;
    }

    protocol::ListResponse out;
    out.share = root.id;
    out.path = normalize_rel(rel);
    out.entries.reserve(estimated_entries(fd));

    for (;;) {
        errno = 0;
        const dirent* ent = ::readdir(stream.get());
        if (ent == nullptr) {
            // A read error ends the stream early; answering with the entries
            // read so far would present a partial folder as the whole of it.
            if (errno != 0) return ShareError::not_found;
            break;
        }
        const char* raw = ent->d_name;
        if (raw[0] == '.') continue;  // hidden, and "." and ".."

        struct stat st {};
        const bool have_meta = ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0;
        // The entry's own type: a symbolic link is never a directory.
        const bool is_dir = ent->d_type == DT_UNKNOWN ? have_meta && S_ISDIR(st.st_mode)
                                                      : ent->d_type == DT_DIR;

        protocol::Entry& e = out.entries.emplace_back();
        e.name = protocol::to_valid_utf8(raw);
        e.kind = protocol::classify(e.name, is_dir);
        if (have_meta) {
            e.mtime = st.st_mtim.tv_sec > 0 ? static_cast<std::uint64_t>(st.st_mtim.tv_sec) : 0;
            e.size = is_dir || st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
        }
    }

    sort_entries(out.entries);
    return out;
}

}  // namespace vimo::engine
