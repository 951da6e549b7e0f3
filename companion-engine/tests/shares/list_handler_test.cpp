/*
 * Runs list_handler on the fixture's share and checks the exact response text. The constructor
 * creates a video file, a folder whose name holds quotes, a backslash and a non-ASCII letter, a
 * text file inside that folder, and a dot file. It sets fixed modification times, then wraps the
 * share in an AppState. The tests cover the JSON listing for the root and for a subfolder, which
 * share parameter wins when there are several, and the plain-text answer for each failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "http/query.hpp"
#include "shares/list_dir.hpp"
#include "shares/share_fixture.hpp"

namespace vimo::engine {
namespace {

class ListHandlerTest : public test::ShareFixture {
protected:
    ListHandlerTest() {
        set_mtime(file("alpha.mkv", "12345"), 1'700'000'000);
        set_mtime(file("Beta \"quoted\" \\ é/x.txt", "x"), 1'650'000'000);
        // The folder's time is set after x.txt is created inside it, because creating an entry
        // changes the folder's own modification time.
        set_mtime(in_share("Beta \"quoted\" \\ é"), 1'600'000'000);  // after its content
        // No expected listing contains this name, so the handler must leave dot files out.
        file(".DS_Store", "junk");

        CompanionConfig config;
        config.token = "ABC123";
        // Shares are keyed by id, which the fixture sets to "movies".
        config.shares.emplace(root().id, root());
        state_ = AppState::create(std::move(config));
    }

    // Going through http::parse_query means percent escapes and '+' are decoded as they would be
    // for a real request.
    http::Response get(std::string_view raw_query) const {
        return list_handler(*state_, http::parse_query(raw_query));
    }

    std::shared_ptr<AppState> state_;
};

std::string content_type(const http::Response& r) {
    const std::string* v = r.header("content-type");
    return v ? *v : "";
}

TEST_F(ListHandlerTest, AnswersTheListingAsJson) {
    const auto r = get("share=movies");
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(content_type(r), "application/json");
    // Folders come before files even though "B" sorts after "a". Quotes and backslashes are
    // escaped while é stays raw UTF-8, and a folder reports size 0.
    EXPECT_EQ(std::get<std::string>(r.body),
              R"({"share":"movies","path":"","entries":[)"
              R"({"name":"Beta \"quoted\" \\ é","kind":"dir","size":0,"mtime":1600000000},)"
              R"({"name":"alpha.mkv","kind":"video","size":5,"mtime":1700000000}]})");

    // The query decodes to a leading slash, the folder name with '+' turned into spaces, and two
    // trailing slashes. The echoed path shows it normalised without any slashes.
    const auto sub = get("share=movies&path=%2FBeta+%22quoted%22+%5C+%C3%A9%2F%2F");
    EXPECT_EQ(sub.status, 200u);
    EXPECT_EQ(std::get<std::string>(sub.body),
              R"({"share":"movies","path":"Beta \"quoted\" \\ é","entries":[)"
              R"({"name":"x.txt","kind":"other","size":1,"mtime":1650000000}]})");
}

// The share parameter that comes last is used: "tv" then "movies" lists movies, and the reverse
// gives 404.
TEST_F(ListHandlerTest, TheLastShareParameterCounts) {
    const auto r = get("share=tv&share=movies");
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(content_type(r), "application/json");
    EXPECT_EQ(get("share=movies&share=tv").status, 404u);
}

// Every failure uses the same plain-text content type. An empty share value counts as missing,
// share ids are case-sensitive, an encoded ".." is still refused, and a file or a name cut by NUL
// is "not found".
TEST_F(ListHandlerTest, AnswersEachFailureInPlainText) {
    const std::tuple<const char*, unsigned, const char*> cases[] = {
        {"", 400, "missing share"},
        {"path=Beta", 400, "missing share"},
        {"share=&path=Beta", 400, "missing share"},
        {"share=tv", 404, "unknown share"},
        {"share=Movies", 404, "unknown share"},  // ids are matched exactly
        {"share=movies&path=..", 403, "path not allowed"},
        {"share=movies&path=%2e%2e", 403, "path not allowed"},
        {"share=movies&path=Beta/../x", 403, "path not allowed"},
        {"share=movies&path=missing", 404, "not found"},
        {"share=movies&path=alpha.mkv", 404, "not found"},
        {"share=movies&path=alpha.mkv%00", 404, "not found"},
    };
    for (const auto& [raw, status, body] : cases) {
        SCOPED_TRACE(raw);
        const auto r = get(raw);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(content_type(r), "text/plain; charset=utf-8");
        EXPECT_EQ(std::get<std::string>(r.body), body);
    }
}

}  // namespace
}  // namespace vimo::engine
