// Makes readdir fail part-way through a folder, which no real file system
// does on demand: this test binary's own readdir is found before the C
// library's and passes every call on unless a failure is armed.

#include <dirent.h>
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

#include "shares/list_dir.hpp"
#include "shares/share_fixture.hpp"

namespace {
// Calls left before readdir fails with EIO; negative when not armed.
std::atomic<int> g_calls_before_failure{-1};
}  // namespace

extern "C" dirent* readdir(DIR* dir) {
    using Fn = dirent* (*)(DIR*);
    static const Fn next = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "readdir"));
    int left = g_calls_before_failure.load();
    while (left > 0 && !g_calls_before_failure.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) {
        errno = EIO;
        return nullptr;
    }
    return next(dir);
}

namespace vimo::engine {
namespace {

class ListDirReadErrorTest : public test::ShareFixture {
protected:
    ~ListDirReadErrorTest() override { g_calls_before_failure = -1; }
};

TEST_F(ListDirReadErrorTest, AFolderReadOnlyInPartIsNotFound) {
    for (int i = 0; i < 50; ++i) file("clip" + std::to_string(i) + ".mkv");
    const auto whole = list_dir(root(), "");
    ASSERT_TRUE(whole.ok());
    ASSERT_EQ(whole->entries.size(), 50u);

    g_calls_before_failure = 10;
    const auto partial = list_dir(root(), "");
    g_calls_before_failure = -1;
    ASSERT_FALSE(partial.ok()) << partial->entries.size() << " entries listed as if complete";
    EXPECT_EQ(partial.error(), ShareError::not_found);
}

}  // namespace
}  // namespace vimo::engine
