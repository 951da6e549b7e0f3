/*
 * Pins the exact JSON text. It covers string escaping with repaired UTF-8, null for non-finite
 * doubles, shortest round-trip numbers, and comma placement across nested containers and the full
 * uint64_t range.
 */
#include "vimo/protocol/json_writer.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace vimo::protocol {
namespace {

// Wraps the append-style function so each case compares a whole quoted string.
std::string json_quoted(std::string_view s) {
    std::string out;
    append_json_string(out, s);
    return out;
}

TEST(JsonString, EscapingTable) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\media", R"("C:\\media")"},
        {"a/b", R"("a/b")"},  // slash is not escaped
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},  // DEL is not a control character in JSON
        {"\xC3\x89t\xC3\xA9 \xE6\x98\xA0\xE7\x94\xBB", "\"\xC3\x89t\xC3\xA9 \xE6\x98\xA0\xE7\x94\xBB\""},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},  // U+2028 stays raw
        {"bad\xFF\"", "\"bad\xEF\xBF\xBD\\\"\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
    };
    // The bad\xFF case shows the invalid byte is replaced first and the quote after it is still
    // escaped. A lone C3 at the end becomes a single replacement.
    for (const auto& c : cases) EXPECT_EQ(json_quoted(c.in), c.out) << c.in;
}

std::string number(double d) {
    std::string out;
    append_json_number(out, d);
    return out;
}

TEST(JsonNumber, NonFiniteIsNull) {
    EXPECT_EQ(number(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(number(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(number(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonNumber, ShortestFormRoundTrips) {
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {0.0, "0"},       {10.0, "10"},           {0.1, "0.1"},
        {12.345, "12.345"}, {5025.541, "5025.541"}, {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},  {5e-324, "5e-324"},
    };
    // Each text is parsed back with from_chars and must equal the input exactly, so the shortest
    // form never loses precision. 1e21 shows large values switching to exponent form.
    for (const auto& c : cases) {
        const std::string text = number(c.in);
        EXPECT_EQ(text, c.out);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, c.in);
    }
}

TEST(JsonWriter, NestedContainersPlaceCommas) {
    JsonWriter w;
    w.begin_object()
        .key("a").begin_array().end_array()
        .key("b").begin_array()
            .begin_object().key("x").value(std::uint64_t{1}).end_object()
            .begin_object().key("y").value(true).key("z").value(false).end_object()
        .end_array()
        .key("c").value("s")
        .end_object();
    // An empty array after a key gets no stray comma. Commas separate the key/value pairs and also
    // the objects inside the array.
    EXPECT_EQ(w.str(), R"({"a":[],"b":[{"x":1},{"y":true,"z":false}],"c":"s"})");
}

TEST(JsonWriter, LargestUnsignedIsPlainDecimal) {
    JsonWriter w;
    // The largest uint64_t is printed as full decimal digits, not rounded the way a double would
    // be.
    w.begin_array().value(std::numeric_limits<std::uint64_t>::max()).value(std::uint32_t{0}).end_array();
    EXPECT_EQ(w.str(), "[18446744073709551615,0]");
}

}  // namespace
}  // namespace vimo::protocol
