#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.hpp"
#include "tls/files.hpp"
#include "tls_test_helpers.hpp"

namespace vimo::engine {
namespace {

namespace fs = std::filesystem;
using tls_detail::write_file_atomically;

TEST(WriteFileAtomically, ReplacesTheFileInsteadOfRewritingIt) {
    test::TempDir dir;
    const fs::path target = dir.write("key.pem", "old key\n");
    // Someone still holding the old file (here: a second link) keeps seeing
    // it whole; a truncate-and-write would have changed it under them.
    fs::create_hard_link(target, dir / "reader-view");
    ::chmod(target.c_str(), 0644);

    ASSERT_TRUE(write_file_atomically(target, "new key\n", 0600, true));

    EXPECT_EQ(test::read_file(target), "new key\n");
    EXPECT_EQ(test::read_file(dir / "reader-view"), "old key\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(WriteFileAtomically, FailureLeavesTargetAndFolderAsTheyWere) {
    test::TempDir dir;
    // rename() cannot put a file over a non-empty folder.
    dir.write("target/inside", "x");
    auto r = write_file_atomically(dir / "target", "content", 0666, false);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message().empty());
    EXPECT_TRUE(fs::is_directory(dir / "target"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vimo::engine
