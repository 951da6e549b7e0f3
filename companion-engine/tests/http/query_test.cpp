/*
 * Table tests of parse_query and u_param. Pairs split on '&' and at the first '=', and '+' and
 * percent escapes decode in keys and values. The last duplicate wins, empty pieces are skipped,
 * malformed escapes stay literal, and bytes that are not valid UTF-8 after decoding become U+FFFD.
 * u_param accepts only ASCII decimal digits with one optional leading '+' whose value fits in 32
 * bits.
 */
#include "http/query.hpp"

#include <gtest/gtest.h>

namespace vimo::engine::http {
namespace {

TEST(ParseQuery, Decoding) {
    const struct {
        std::string raw;
        QueryMap expected;
    } cases[] = {
        {"", {}},
        {"share=movies&path=a%2Fb", {{"share", "movies"}, {"path", "a/b"}}},
        {"path=My+Movies%20HD", {{"path", "My Movies HD"}}},
        {"p=%2B", {{"p", "+"}}},
        {"share=a&share=b", {{"share", "b"}}},
        {"share", {{"share", ""}}},
        {"share=", {{"share", ""}}},
        {"&&share=x&", {{"share", "x"}}},
        {"a=1=2", {{"a", "1=2"}}},
        {"p=%C3%A9t%C3%A9", {{"p", "\xC3\xA9t\xC3\xA9"}}},
        {"p=%FF%FE", {{"p", "\xEF\xBF\xBD\xEF\xBF\xBD"}}},
        {"p=%C3", {{"p", "\xEF\xBF\xBD"}}},
        {"p=%00x", {{"p", std::string("\0x", 2)}}},
        {"p=100%", {{"p", "100%"}}},
        {"p=%zz%4", {{"p", "%zz%4"}}},
        {"p=a b|c", {{"p", "a b|c"}}},
        {"p=\xC3\xA9", {{"p", "\xC3\xA9"}}},
        {"p=\xFF", {{"p", "\xEF\xBF\xBD"}}},
        {"%70ath=x", {{"path", "x"}}},
        {"p=a?b/c", {{"p", "a?b/c"}}},
    };
    // The raw query is printed on failure so the failing row can be found.
    for (const auto& c : cases) EXPECT_EQ(parse_query(c.raw), c.expected) << c.raw;
}

TEST(ParseQuery, LongQueryString) {
    // A 64 KiB value passes through whole, so values are not length-capped.
    const std::string value(64 * 1024, 'a');
    const QueryMap q = parse_query("share=s&path=" + value);
    EXPECT_EQ(q.at("path"), value);
}

TEST(UParam, Values) {
    const struct {
        std::optional<std::string> value;
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"42", 42u},
        {"+42", 42u},
        {"0", 0u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"1.5", std::nullopt},
        {"-3", std::nullopt},
        {"-0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"++1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // Arabic-Indic digit three
    };
    for (const auto& c : cases) {
        QueryMap q;
        // Rows without a value leave the key absent entirely, which u_param must tell apart from
        // an empty string.
        if (c.value) q["max_h"] = *c.value;
        EXPECT_EQ(u_param(q, "max_h"), c.expected) << c.value.value_or("<absent>");
    }
}

}  // namespace
}  // namespace vimo::engine::http
