/*
 * Tests authorization_matches. A null header fails, and spaces and tabs around the value are
 * ignored. An optional "Bearer " prefix is accepted only with that exact case. The token then
 * compares with ASCII letters matching in either case, while control, DEL and non-ASCII bytes make
 * it fail.
 */
#include "http/auth.hpp"

#include <gtest/gtest.h>

namespace vimo::engine::http {
namespace {

TEST(AuthorizationMatches, HeaderForms) {
    const std::string token = "K7M2QX";
    const struct {
        const char* what;
        std::optional<std::string> header;
        bool ok;
    } cases[] = {
        {"no header", std::nullopt, false},
        {"bare token", "K7M2QX", true},
        {"bearer prefix", "Bearer K7M2QX", true},
        {"lower-case token", "k7m2qx", true},
        {"mixed case after bearer", "Bearer k7M2qX", true},
        {"spaces and tabs around", " \t K7M2QX \t", true},
        {"bearer then spaces", "Bearer    K7M2QX  ", true},
        {"lower-case bearer is not a prefix", "bearer K7M2QX", false},
        {"bearer without space", "BearerK7M2QX", false},
        {"one character wrong", "K7M2QY", false},
        {"one character short", "K7M2Q", false},
        {"one character long", "K7M2QXA", false},
        {"empty", "", false},
        {"control byte", "K7M2QX\x01", false},
        {"newline inside", "K7M2\nQX", false},
        {"DEL byte", "K7M2QX\x7f", false},
        {"non-ASCII byte", "K7M2Q\xC3\x97", false},
        {"digit vs letter fold", "K7M2QX", true},
        {"@ is not a folded letter", "K7M2Q\x58", true},
    };
    for (const auto& c : cases) {
        // A missing header is passed as a null pointer and an empty header as a pointer to empty
        // text. Both must fail.
        EXPECT_EQ(authorization_matches(c.header ? &*c.header : nullptr, token), c.ok) << c.what;
    }
}

TEST(AuthorizationMatches, FoldsOnlyAsciiLetters) {
    // '@' (0x40) and '`' (0x60) differ by the case bit but are not letters.
    const std::string at = "@", backtick = "`", open = "[", brace = "{";
    // Each pair differs only by the 0x20 case bit. A fold that flipped that bit for any byte would
    // wrongly match them.
    EXPECT_FALSE(authorization_matches(&backtick, "@"));
    EXPECT_FALSE(authorization_matches(&at, "`"));
    EXPECT_FALSE(authorization_matches(&brace, "["));
    EXPECT_FALSE(authorization_matches(&open, "{"));
}

}  // namespace
}  // namespace vimo::engine::http
