/*
 * Tests resolve, share_and_path and resolve_file on a share tree. The tree holds files, an empty
 * folder, a hidden folder, and symbolic links that point inside the share, outside it, into a
 * sibling folder and nowhere. resolve gives either the canonical path or a ShareError. Results are
 * compared with in_share paths, which are canonical because the fixture's root is. ResolveFileTest
 * adds an AppState so resolve_file can be checked: its variant holds a ready error Response or the
 * resolved path.
 */
#include "shares/resolve.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

#include "http/query.hpp"
#include "shares/share_fixture.hpp"

namespace vimo::engine {
namespace {

using namespace std::string_literals;

class ResolveTest : public test::ShareFixture {
protected:
    ResolveTest() {
        file("file.mkv", "12345");
        file("a/inner.txt", "x");
        dir("b");
        file(".hidden/secret.mkv");
        tmp_.write("Movies2/y.mkv", "y");
        tmp_.write("Outside/o.mkv", "o");
        // A relative link target is read from the link's own folder (Movies), so "../Outside"
        // reaches <tmp>/Outside.
        link("../Outside", "out");                             // folder outside
        link("../Outside/o.mkv", "outfile");                   // file outside
        // The sibling's full path begins with the root's text. Only a comparison by whole path
        // components refuses it.
        link("../Movies2", "sibling");                         // name starts like the root's
        link("a", "alias");                                    // folder inside, relative
        link(in_share("a").string(), "absalias");              // folder inside, absolute
        // A link with no target has to be reported as not_found rather than not_allowed.
        link("nowhere", "dangling");
    }
};

// An empty inside means resolve must fail. error is compared only in that case and defaults to
// not_found.
struct Case {
    std::string rel;
    std::optional<std::string> inside;  // expected path relative to the root
    ShareError error = ShareError::not_found;
};

TEST_F(ResolveTest, ResolvesOrRefuses) {
    // Both "" and "/" give the root, and leading, repeated or trailing slashes and "." segments
    // are dropped. Links inside resolve to their canonical target, and "..." is an ordinary name.
    const Case cases[] = {
        {"", ""},
        {"/", ""},
        {"./", ""},
        {".//./", ""},
        {"a", "a"},
        {"/a//inner.txt/", "a/inner.txt"},
        {"./a/./inner.txt", "a/inner.txt"},
        {".hidden/secret.mkv", ".hidden/secret.mkv"},
        {"alias", "a"},
        {"alias/inner.txt", "a/inner.txt"},
        {"absalias", "a"},
        // ".." is refused wherever it stands, even when it would stay inside.
        {"..", std::nullopt, ShareError::not_allowed},
        {"../x", std::nullopt, ShareError::not_allowed},
        {"a/../b", std::nullopt, ShareError::not_allowed},
        {"a/..", std::nullopt, ShareError::not_allowed},
        {"/../Movies2/y.mkv", std::nullopt, ShareError::not_allowed},
        {"missing/../a", std::nullopt, ShareError::not_allowed},
        // Links that lead out of the share, including into a sibling whose
        // name merely starts with the root's.
        {"out", std::nullopt, ShareError::not_allowed},
        {"out/o.mkv", std::nullopt, ShareError::not_allowed},
        {"outfile", std::nullopt, ShareError::not_allowed},
        {"sibling", std::nullopt, ShareError::not_allowed},
        {"sibling/y.mkv", std::nullopt, ShareError::not_allowed},
        // Names that do not exist.
        {"missing", std::nullopt, ShareError::not_found},
        {"a/missing.mkv", std::nullopt, ShareError::not_found},
        {"...", std::nullopt, ShareError::not_found},
        {"dangling", std::nullopt, ShareError::not_found},
        {"file.mkv/x", std::nullopt, ShareError::not_found},
        // A NUL must not shorten the path to one that exists.
        {"file.mkv\0.txt"s, std::nullopt, ShareError::not_found},
        {"file.mkv\0"s, std::nullopt, ShareError::not_found},
        {"a\0/inner.txt"s, std::nullopt, ShareError::not_found},
        {"a/\0"s, std::nullopt, ShareError::not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rel));
        const auto r = resolve(root(), c.rel);
        if (c.inside) {
            ASSERT_TRUE(r.ok());
            // An empty expected path means the root itself. in_share("") would add a trailing
            // separator and would not compare equal to root().path.
            const auto want = c.inside->empty() ? root().path : in_share(*c.inside);
            EXPECT_EQ(*r, want);
        } else {
            // The streamed message is built only when the assertion fails, which is when r holds a
            // path, so dereferencing it there is valid.
            ASSERT_FALSE(r.ok()) << *r;
            EXPECT_EQ(r.error(), c.error);
        }
    }
}

// parse_query decodes before resolve sees the text, so "%2e%2e" and ".%2e" arrive as ".." and are
// refused. A decoded NUL gives not_found.
TEST_F(ResolveTest, PercentEncodedTraversalIsRefusedAfterDecoding) {
    for (const char* raw : {"path=%2e%2e", "path=%2E%2E/Outside", "path=a%2F..%2Fb", "path=.%2e/Movies2"}) {
        SCOPED_TRACE(raw);
        const auto r = resolve(root(), http::parse_query(raw).at("path"));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), ShareError::not_allowed);
    }
    const auto nul = resolve(root(), http::parse_query("path=file.mkv%00.txt").at("path"));
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error(), ShareError::not_found);
}

// With "/" as the root every canonical path lies inside it, so the absolute path of a, passed as
// the relative part, resolves to that same folder.
TEST_F(ResolveTest, FileSystemRootAsShareContainsEverything) {
    const ShareRoot all{"all", "All", "/"};
    const auto r = resolve(all, in_share("a").string());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, in_share("a"));
}

// share_and_path gives nullopt when share is absent or empty. A missing path becomes "", values
// keep their spaces, and the last share wins.
TEST(ShareAndPath, ReadsShareAndPath) {
    using Pair = std::pair<std::string, std::string>;
    const std::pair<const char*, std::optional<Pair>> cases[] = {
        {"", std::nullopt},
        {"share=", std::nullopt},
        {"share=&path=a", std::nullopt},
        {"path=a", std::nullopt},
        {"share=m", Pair{"m", ""}},
        {"share=m&path=", Pair{"m", ""}},
        {"share=m&path=a/b", Pair{"m", "a/b"}},
        {"share=%20m+&path=+a%20", Pair{" m ", " a "}},  // never trimmed
        {"share=a&share=b", Pair{"b", ""}},               // the last value wins
    };
    for (const auto& [raw, want] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(share_and_path(http::parse_query(raw)), want);
    }
}

// Reuses ResolveTest's tree and adds an AppState that holds only the movies share.
class ResolveFileTest : public ResolveTest {
protected:
    ResolveFileTest() {
        CompanionConfig config;
        config.token = "ABC123";
        config.shares.emplace(root().id, root());
        state_ = AppState::create(std::move(config));
    }
    std::shared_ptr<AppState> state_;
};

// resolve_file answers failures with the same statuses and plain-text messages as list_handler.
// This covers a link leading out and ".." in the middle of a path.
TEST_F(ResolveFileTest, AnswersEachFailure) {
    const std::tuple<const char*, unsigned, const char*> cases[] = {
        {"path=a", 400, "missing share"},
        {"share=&path=a", 400, "missing share"},
        {"share=tv&path=a", 404, "unknown share"},
        {"share=movies&path=a/../b", 403, "path not allowed"},
        {"share=movies&path=out/o.mkv", 403, "path not allowed"},
        {"share=movies&path=missing", 404, "not found"},
    };
    for (const auto& [raw, status, body] : cases) {
        SCOPED_TRACE(raw);
        const auto r = resolve_file(*state_, http::parse_query(raw));
        ASSERT_TRUE(std::holds_alternative<http::Response>(r));
        const auto& answer = std::get<http::Response>(r);
        EXPECT_EQ(answer.status, status);
        // The header is checked for null before it is dereferenced on the next line.
        ASSERT_NE(answer.header("content-type"), nullptr);
        EXPECT_EQ(*answer.header("content-type"), "text/plain; charset=utf-8");
        EXPECT_EQ(std::get<std::string>(answer.body), body);
    }
}

// On success resolve_file returns the canonical path: alias is replaced by a. A folder is accepted
// as well as a file.
TEST_F(ResolveFileTest, GivesTheCanonicalPathOfFilesAndFolders) {
    const std::pair<const char*, std::string> cases[] = {
        {"share=movies&path=alias/inner.txt", "a/inner.txt"},
        {"share=movies&path=b", "b"},  // the kind of entry is left to the caller
    };
    for (const auto& [raw, rel] : cases) {
        SCOPED_TRACE(raw);
        const auto r = resolve_file(*state_, http::parse_query(raw));
        ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r));
        EXPECT_EQ(std::get<std::filesystem::path>(r), in_share(rel));
    }
}

}  // namespace
}  // namespace vimo::engine
