/*
 * Table-driven tests of parse_range, which turns a Range header value and a body length into one
 * inclusive byte range, or nothing. Every RangeCase runs through the same parameterized test, in a
 * 5000-byte suite and a suite of empty and one-byte bodies. Separate tests cover the largest
 * 64-bit length and arbitrary bytes. Malformed and unsatisfiable values both give an empty result,
 * so a caller cannot tell them apart from the return value.
 */
#include "http/range.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace vimo::engine::http {
namespace {

struct RangeCase {
    std::string_view value;
    std::uint64_t total;
    std::optional<ByteRange> expected;
};

// GoogleTest finds this overload for the parameter type, so a failing case is reported by its
// header text and length rather than as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "\"" << c.value << "\" of " << c.total;
}

constexpr auto kNone = std::nullopt;

class ParseRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(ParseRangeTest, GivesTheExpectedRange) {
    const auto& c = GetParam();
    const auto got = parse_range(c.value, c.total);
    // Presence is asserted first, so expected-> is dereferenced only when both sides hold a range.
    // end is inclusive: bytes=0-1023 gives {0, 1023}, which is 1024 bytes.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
        EXPECT_EQ(got->start, c.expected->start);
        EXPECT_EQ(got->end, c.expected->end);
    }
}

// Against 5000 bytes, an end past the body is clamped to 4999, for example 4000-99999 gives {4000,
// 4999}. A suffix takes the last N bytes, so -500 gives {4500, 4999}, and any N of 5000 or more
// gives the whole body. A start at 5000 or beyond, a start after the end, and -0 are all
// unsatisfiable.
INSTANTIATE_TEST_SUITE_P(
    Total5000, ParseRangeTest,
    testing::Values(
        // closed, open and clamped ranges
        RangeCase{"bytes=0-1023", 5000, ByteRange{0, 1023}},
        RangeCase{"bytes=0-", 5000, ByteRange{0, 4999}},
        RangeCase{"bytes=4000-99999", 5000, ByteRange{4000, 4999}},
        RangeCase{"bytes=4999-4999", 5000, ByteRange{4999, 4999}},
        RangeCase{"bytes=4999-", 5000, ByteRange{4999, 4999}},
        RangeCase{"bytes=0-18446744073709551615", 5000, ByteRange{0, 4999}},
        // suffix ranges
        RangeCase{"bytes=-500", 5000, ByteRange{4500, 4999}},
        RangeCase{"bytes=-1", 5000, ByteRange{4999, 4999}},
        RangeCase{"bytes=-5000", 5000, ByteRange{0, 4999}},
        RangeCase{"bytes=-9000", 5000, ByteRange{0, 4999}},
        RangeCase{"bytes=-18446744073709551615", 5000, ByteRange{0, 4999}},
        // white space, "+" signs and leading zeros are tolerated
        RangeCase{" bytes= 10 - 20 ", 5000, ByteRange{10, 20}},
        RangeCase{"\tbytes=10-20\t", 5000, ByteRange{10, 20}},
        RangeCase{"bytes=+5-+9", 5000, ByteRange{5, 9}},
        RangeCase{"bytes=- +7", 5000, ByteRange{4993, 4999}},
        RangeCase{"bytes=007-010", 5000, ByteRange{7, 10}},
        // unsatisfiable
        RangeCase{"bytes=5000-", 5000, kNone},
        RangeCase{"bytes=5000-5000", 5000, kNone},
        RangeCase{"bytes=18446744073709551615-", 5000, kNone},
        RangeCase{"bytes=10-5", 5000, kNone},
        RangeCase{"bytes=-0", 5000, kNone},
        RangeCase{"bytes=-+0", 5000, kNone},
        // malformed
        RangeCase{"", 5000, kNone},
        RangeCase{"   ", 5000, kNone},
        RangeCase{"bytes=", 5000, kNone},
        RangeCase{"bytes=-", 5000, kNone},
        RangeCase{"bytes=--5", 5000, kNone},
        RangeCase{"bytes=5", 5000, kNone},
        RangeCase{"bytes=abc-", 5000, kNone},
        RangeCase{"bytes=0-abc", 5000, kNone},
        RangeCase{"bytes=0x10-", 5000, kNone},
        RangeCase{"bytes=1 0-20", 5000, kNone},
        RangeCase{"bytes=++5-9", 5000, kNone},
        RangeCase{"bytes=+-9", 5000, kNone},
        RangeCase{"bytes=0-+", 5000, kNone},
        RangeCase{"bytes=5-9-", 5000, kNone},
        RangeCase{"Bytes=0-1", 5000, kNone},
        RangeCase{"BYTES=0-1", 5000, kNone},
        RangeCase{"bytes =0-1", 5000, kNone},
        RangeCase{"items=0-1", 5000, kNone},
        RangeCase{"0-1", 5000, kNone},
        // several ranges, or a comma anywhere, are refused
        RangeCase{"bytes=0-1,5-9", 5000, kNone},
        RangeCase{"bytes=0-1,", 5000, kNone},
        RangeCase{"bytes=,0-1", 5000, kNone},
        // 2^64 and beyond overflow instead of wrapping
        RangeCase{"bytes=18446744073709551616-", 5000, kNone},
        RangeCase{"bytes=0-18446744073709551616", 5000, kNone},
        RangeCase{"bytes=-18446744073709551616", 5000, kNone},
        RangeCase{"bytes=99999999999999999999999-", 5000, kNone}));

// With total 1 the only byte is index 0. Any end clamps to 0, any suffix of 1 or more covers it,
// and start 1 lies past the end.
INSTANTIATE_TEST_SUITE_P(
    TinyBodies, ParseRangeTest,
    testing::Values(
        // an empty body has no satisfiable range at all
        RangeCase{"bytes=0-", 0, kNone},
        RangeCase{"bytes=0-0", 0, kNone},
        RangeCase{"bytes=-1", 0, kNone},
        RangeCase{"bytes=-9000", 0, kNone},
        RangeCase{"bytes=0-", 1, ByteRange{0, 0}},
        RangeCase{"bytes=0-0", 1, ByteRange{0, 0}},
        RangeCase{"bytes=0-100", 1, ByteRange{0, 0}},
        RangeCase{"bytes=-1", 1, ByteRange{0, 0}},
        RangeCase{"bytes=-2", 1, ByteRange{0, 0}},
        RangeCase{"bytes=1-", 1, kNone},
        RangeCase{"bytes=-0", 1, kNone}));

// With total 2^64-1 the last index is kMax-1. Start kMax-1 is therefore the one-byte range, and
// start kMax equals the total, so it is unsatisfiable.
TEST(ParseRange, HandlesTheLargestTotal) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // The braced ByteRange is parenthesized so its comma does not split the macro's arguments.
    EXPECT_EQ(parse_range("bytes=0-", kMax), (ByteRange{0, kMax - 1}));
    EXPECT_EQ(parse_range("bytes=-18446744073709551615", kMax), (ByteRange{0, kMax - 1}));
    EXPECT_EQ(parse_range("bytes=18446744073709551614-", kMax), (ByteRange{kMax - 1, kMax - 1}));
    EXPECT_EQ(parse_range("bytes=18446744073709551615-", kMax), std::nullopt);
}

TEST(ParseRange, IsSafeOnArbitraryBytes) {
    // NUL, control and high bytes around and inside an otherwise valid value.
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the embedded NUL; a plain literal would stop at
    // it.
    EXPECT_EQ(parse_range("bytes=0-1\0"s, 5000), std::nullopt);
    // The literal is split so the 0 after the NUL stays a separate character instead of being read
    // as part of an octal escape.
    EXPECT_EQ(parse_range("bytes=\0" "0-1"s, 5000), std::nullopt);
    EXPECT_EQ(parse_range("bytes=0-1\xff", 5000), std::nullopt);
    EXPECT_EQ(parse_range("bytes=\xef\xbc\x90-1", 5000), std::nullopt);  // fullwidth digit zero
    std::string all;
    // Every byte value once, in order. The string contains =, - and digits, but not in any
    // arrangement that forms a valid value.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(parse_range(all, 5000), std::nullopt);
    EXPECT_EQ(parse_range("bytes=" + all, 5000), std::nullopt);
}

}  // namespace
}  // namespace vimo::engine::http
