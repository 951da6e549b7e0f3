/*
 * Gives each test a fresh directory from mkdtemp, placed under TMPDIR when it is set and
 * non-empty, otherwise under /tmp. write and mkdir create paths below it, making parent folders as
 * needed. The destructor makes protected folders writable again and deletes the whole tree,
 * ignoring errors. Copying is deleted so only one object deletes a given directory.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace vimo::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp fills the XXXXXX in place, so templ.data() must be a writable buffer that ends
        // in those six characters.
        std::string templ = std::string(base && *base ? base : "/tmp") + "/vimo-test-XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~TempDir() {
        std::error_code ec;
        // Make read-protected folders removable again.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Links are skipped because is_directory follows them: a chmod here would otherwise
            // change a folder outside the tree. Any error ends the walk.
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
        }
        ::chmod(path_.c_str(), 0700);
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view rel) const { return path_ / rel; }

    // Writes a file (creating parent folders) and returns its path.
    std::filesystem::path write(std::string_view rel, std::string_view content) const {
        const auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode and an explicit size keep embedded NULs and all byte values. Empty content
        // makes an empty file, and a failed write goes unreported.
        std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return p;
    }

    std::filesystem::path mkdir(std::string_view rel) const {
        const auto p = path_ / rel;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::filesystem::path path_;
};

}  // namespace vimo::test
