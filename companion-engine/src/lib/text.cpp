/*
 * Byte-level text helpers. leading_space_length decodes one UTF-8 character of up to three bytes
 * and checks it against a fixed set of Unicode white-space code points. is_blank strips such
 * characters one by one until the text is empty or something else appears.
 */
#include "lib/text.hpp"

#include <limits>

namespace vimo::engine {
namespace {

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

std::size_t leading_space_length(std::string_view s) {
    if (s.empty()) return 0;
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    std::size_t n = 1;
    char32_t c = b0;
    char32_t min = 0;
    if (b0 >= 0x80) {
        // Every white-space character lies below U+10000: one to three bytes.
        if ((b0 & 0xE0) == 0xC0) {
            n = 2, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            n = 3, c = b0 & 0x0F, min = 0x800;
        } else {
            return 0;
        }
        // A truncated sequence counts as not white space.
        if (s.size() < n) return 0;
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<std::uint8_t>(s[k]);
            if ((b & 0xC0) != 0x80) return 0;
            c = (c << 6) | (b & 0x3F);
        }
        // The bytes C0 A0 decode to 0x20, which is below the minimum of 0x80, so they give 0.
        if (c < min) return 0;  // an overlong form is not the character
    }
    return is_unicode_space(c) ? n : 0;
}

bool is_blank(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = leading_space_length(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

std::optional<std::uint64_t> parse_decimal(std::string_view s) {
    // A lone "+" leaves an empty string and yields nothing; a "-" fails the digit test.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit fits exactly when value <= (kMax - digit) / 10. For
        // "18446744073709551616", the last step has value 1844674407370955161, which is above
        // 1844674407370955160, so it is rejected.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace vimo::engine
