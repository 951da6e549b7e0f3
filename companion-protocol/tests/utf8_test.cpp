/*
 * Runs a table of byte strings through to_valid_utf8 and is_valid_utf8. Each case checks the
 * repaired text, that a string is valid exactly when repair leaves it unchanged, and that repaired
 * output always validates.
 */
#include "vimo/protocol/utf8.hpp"

#include <gtest/gtest.h>

namespace vimo::protocol {
namespace {

struct Utf8Case {
    const char* what;
    std::string in;
    std::string out;  // after replacement
};

class Utf8Replacement : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Replacement, ReplacesEachMaximalSubpartOnce) {
    const auto& c = GetParam();
    EXPECT_EQ(to_valid_utf8(c.in), c.out) << c.what;
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.what;
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(c.in))) << c.what;
}

const std::string R = "\xEF\xBF\xBD";

// Overlong, surrogate and out-of-range forms give one replacement per byte, because their second
// byte already fails. A truncated sequence gives one replacement for its whole prefix, and NUL
// passes as ordinary ASCII.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Replacement,
    ::testing::Values(
        Utf8Case{"ascii", "plain", "plain"},
        Utf8Case{"two-byte", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        Utf8Case{"four-byte", "\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},
        Utf8Case{"lone continuation", "a\x80z", "a" + R + "z"},
        Utf8Case{"latin-1 byte", "caf\xE9", "caf" + R},
        Utf8Case{"overlong slash", "\xC0\xAF", R + R},
        Utf8Case{"surrogate", "\xED\xA0\x80", R + R + R},
        Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        Utf8Case{"truncated three-byte keeps next char", "\xE2\x82" "A", R + "A"},
        Utf8Case{"truncated at end", "x\xF0\x9F\x8E", "x" + R},
        Utf8Case{"invalid lead bytes", "\xFE\xFF", R + R},
        Utf8Case{"nul is valid", std::string("a\0b", 3), std::string("a\0b", 3)}));

}  // namespace
}  // namespace vimo::protocol
