/*
 * Table test of slug. Runs of anything other than ASCII letters and digits, including invalid
 * UTF-8 bytes, become one hyphen. Letters are lower-cased, hyphens at either end are dropped, and
 * an empty result becomes 'share'.
 */
#include <gtest/gtest.h>

#include "config/companion_config.hpp"

namespace vimo::engine {
namespace {

TEST(Slug, Table) {
    const struct {
        std::string name;
        std::string id;
    } cases[] = {
        {"My Movies", "my-movies"},
        {"4K / HDR!!", "4k-hdr"},
        {"Movies_2", "movies-2"},
        {"a--b", "a-b"},
        {"  Padded Name  ", "padded-name"},
        {"\xC3\x89t\xC3\xA9", "t"},                       // Été
        {"\xE6\x98\xA0\xE7\x94\xBB", "share"},            // 映画
        {"!!!", "share"},
        {"", "share"},
        {"-", "share"},
        {"ABC", "abc"},
        {"caf\xC3\xA9 bar", "caf-bar"},
        {"x\xFF\xFEy", "x-y"},                            // invalid UTF-8 bytes are separators too
        {std::string(300, 'a'), std::string(300, 'a')},  // no length limit
    };
    for (const auto& c : cases) EXPECT_EQ(slug(c.name), c.id) << c.name;
}

}  // namespace
}  // namespace vimo::engine
