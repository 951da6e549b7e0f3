#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/share_root.hpp"
#include "support/temp_dir.hpp"

namespace vimo::test {

// A share "movies" on <tmp>/Movies, with <tmp>/Movies2 and <tmp>/Outside
// next to it for escapes.
class ShareFixture : public ::testing::Test {
protected:
    ShareFixture() {
        tmp_.mkdir("Movies");
        tmp_.mkdir("Movies2");
        tmp_.mkdir("Outside");
        root_ = {"movies", "Movies", std::filesystem::canonical(tmp_ / "Movies")};
    }

    const engine::ShareRoot& root() const { return root_; }
    std::filesystem::path in_share(std::string_view rel) const { return root_.path / rel; }
    std::filesystem::path outside(std::string_view rel) const {
        return std::filesystem::canonical(tmp_.path()) / rel;
    }

    std::filesystem::path file(std::string_view rel, std::string_view content = "") const {
        return tmp_.write("Movies/" + std::string(rel), content);
    }
    std::filesystem::path dir(std::string_view rel) const { return tmp_.mkdir("Movies/" + std::string(rel)); }
    // A symbolic link at rel (inside the share) whose text is target.
    void link(std::string_view target, std::string_view rel) const {
        std::filesystem::create_symlink(std::string(target), in_share(rel));
    }

    // Sets the modification time of p itself (not of a link's target).
    static void set_mtime(const std::filesystem::path& p, std::time_t sec, long nsec = 0) {
        const timespec times[2] = {{sec, nsec}, {sec, nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
    }

    TempDir tmp_;
    engine::ShareRoot root_;
};

}  // namespace vimo::test
