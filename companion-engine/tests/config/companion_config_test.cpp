/*
 * Tests CompanionConfig::create: share ids derived from names and kept in id order, share paths
 * resolved through symlinks and dot segments, error texts for bad paths and colliding ids, and
 * defaults for an absent token and name. It also covers in-place AppState updates and the
 * WriteOnce cell. The fixture gives each test a fresh temporary folder holding two folders, a file
 * and a symlink to movies.
 */
#include "config/companion_config.hpp"

#include <gtest/gtest.h>

#include "config/app_state.hpp"
#include "support/temp_dir.hpp"

namespace vimo::engine {
namespace {

class ConfigTest : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override {
        dir.mkdir("movies");
        dir.mkdir("other");
        dir.write("file.txt", "x");
        // The symlink lets the tests check that a share given through a link resolves to the
        // canonical target folder.
        std::filesystem::create_directory_symlink(dir / "movies", dir / "link");
    }
};

TEST_F(ConfigTest, BuildsSharesInIdOrderWithCanonicalPaths) {
    auto cfg = CompanionConfig::create(
        9000, "TOKEN1", "Den", {{"Zed", dir / "other"}, {"My Movies", dir / "link/../movies/."}, {"Alias", dir / "link"}});
    ASSERT_TRUE(cfg.ok()) << cfg.error().message();
    EXPECT_EQ(cfg->token, "TOKEN1");
    EXPECT_EQ(cfg->name, "Den");
    EXPECT_EQ(cfg->ffmpeg, "ffmpeg");
    EXPECT_EQ(cfg->ffprobe, "ffprobe");
    // With no bind address given, the server listens on all IPv4 interfaces at the given port.
    EXPECT_EQ(cfg->bind.to_string(), "0.0.0.0:9000");
    std::vector<std::string> ids;
    for (const auto& [id, root] : cfg->shares) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"alias", "my-movies", "zed"}));
    const auto movies = std::filesystem::canonical(dir / "movies");
    EXPECT_EQ(cfg->shares.at("alias").path, movies);  // the link is resolved
    EXPECT_EQ(cfg->shares.at("my-movies").path, movies);
    EXPECT_EQ(cfg->shares.at("my-movies").name, "My Movies");
}

TEST_F(ConfigTest, Failures) {
    const std::string missing = (dir / "missing").string();
    const std::string file = std::filesystem::canonical(dir / "file.txt").string();
    const struct {
        std::vector<SharedFolder> shares;
        std::string message;
    } cases[] = {
        {{{"Gone", missing}}, "share path " + missing + ": No such file or directory"},
        {{{"Text", dir / "file.txt"}}, "share path is not a directory: " + file},
        {{{"Movies", dir / "movies"}, {"movies", dir / "other"}},
         "duplicate share id 'movies' (from name 'movies') \xE2\x80\x94 rename one"},
        {{{"My Movies", dir / "movies"}, {"My-Movies", dir / "other"}},
         "duplicate share id 'my-movies' (from name 'My-Movies') \xE2\x80\x94 rename one"},
        {{{"\xE6\x98\xA0\xE7\x94\xBB", dir / "movies"}, {"\xE9\x9F\xB3\xE6\xA5\xBD", dir / "other"}},
         "duplicate share id 'share' (from name '\xE9\x9F\xB3\xE6\xA5\xBD') \xE2\x80\x94 rename one"},
        {{{"Ok", dir / "movies"}, {"Nul", std::string("/tmp\0/x", 7)}}, "share path /tmp"},
    };
    for (const auto& c : cases) {
        auto cfg = CompanionConfig::create(8770, "T", "N", c.shares);
        ASSERT_FALSE(cfg.ok()) << c.message;
        // Only a prefix is compared, so a message may carry more after the expected text. The NUL
        // case relies on this and expects only the text before the embedded NUL.
        EXPECT_EQ(cfg.error().message().substr(0, c.message.size()), c.message);
    }
}

TEST_F(ConfigTest, DefaultsAndEmptyShareList) {
    auto cfg = CompanionConfig::create(8770, std::nullopt, std::nullopt, {});
    ASSERT_TRUE(cfg.ok());
    // An absent token is generated, six characters long. An absent name is filled with a non-empty
    // default.
    EXPECT_EQ(cfg->token.size(), 6u);
    EXPECT_FALSE(cfg->name.empty());
    EXPECT_TRUE(cfg->shares.empty());
    auto blank = CompanionConfig::create(8770, "", " ", {});
    EXPECT_EQ(blank->token, "");  // given values are taken as they are
    EXPECT_EQ(blank->name, " ");
}

TEST_F(ConfigTest, StateUpdatesInPlace) {
    auto state = AppState::create(*CompanionConfig::create(8770, "T", "Before", {{"Movies", dir / "movies"}}));
    // A copy of the share root taken before the update, used below to show that later changes
    // leave it intact.
    const std::optional<ShareRoot> held = state->find_share("movies");
    ASSERT_TRUE(held);

    // set_shares replaces the whole share list, so movies disappears and other appears.
    set_shares(*state, CompanionConfig::create(8770, "T", "x", {{"Other", dir / "other"}})->shares);
    set_name(*state, "After");
    EXPECT_EQ(state->name(), "After");
    EXPECT_FALSE(state->find_share("movies"));
    EXPECT_TRUE(state->find_share("other"));
    EXPECT_EQ(held->path, std::filesystem::canonical(dir / "movies"));  // a copy taken earlier lives on
    EXPECT_EQ(state->token(), "T");
    // No encoder has been chosen yet, so the cell reads empty.
    EXPECT_FALSE(state->tools().encoder.get());
}

TEST(WriteOnce, FirstWriterWins) {
    WriteOnce<std::optional<Encoder>> cell;
    EXPECT_FALSE(cell.get());
    EXPECT_EQ(cell.set_if_empty(Encoder{"libx264", EncoderKind::Software}), (Encoder{"libx264", EncoderKind::Software}));
    // A second write, even of an empty value, is dropped, and the call returns the value stored
    // first.
    EXPECT_EQ(cell.set_if_empty(std::nullopt), (Encoder{"libx264", EncoderKind::Software}));
    EXPECT_EQ(*cell.get(), (Encoder{"libx264", EncoderKind::Software}));
}

}  // namespace
}  // namespace vimo::engine
