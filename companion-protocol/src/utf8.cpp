/*
 * Validates and repairs UTF-8 byte strings. sequence_length reads one sequence from its lead byte,
 * narrowing the allowed second-byte range to rule out overlongs, surrogates and code points past
 * U+10FFFF. is_valid_utf8 stops at the first failure. append_valid_utf8 copies runs of good bytes
 * and writes one U+FFFD per maximal ill-formed subpart.
 */
#include "vimo/protocol/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace vimo::protocol {
namespace {

// U+FFFD encoded as UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at i, or 0 when the sequence is
// ill-formed; in that case *bad_len is the length of its maximal subpart.
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t* bad_len) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    if (b0 < 0x80) return 1;

    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range allowed for the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 == 0xE0) {
        need = 2, lo = 0xA0;
    } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
        need = 2;
    } else if (b0 == 0xED) {
        need = 2, hi = 0x9F;  // no surrogates
    } else if (b0 == 0xF0) {
        need = 3, lo = 0x90;
    } else if (b0 >= 0xF1 && b0 <= 0xF3) {
        need = 3;
    } else if (b0 == 0xF4) {
        need = 3, hi = 0x8F;
    } else {
        *bad_len = 1;
        return 0;
    }

    std::size_t k = 1;
    for (; k <= need; ++k) {
        // A sequence cut off by the end of input, or by an out-of-range byte, stops with k
        // counting the bytes accepted so far. Example: E2 82 followed by 'A' stops at k = 2, so
        // both bytes become one U+FFFD.
        if (i + k >= s.size()) break;
        const auto b = static_cast<std::uint8_t>(s[i + k]);
        const std::uint8_t l = k == 1 ? lo : 0x80;
        const std::uint8_t h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) break;
    }
    if (k > need) return need + 1;
    *bad_len = k;
    return 0;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t n = sequence_length(bytes, i, &bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void append_valid_utf8(std::string& out, std::string_view bytes) {
    std::size_t i = 0;
    std::size_t run_start = 0;
    while (i < bytes.size()) {
        std::size_t bad = 0;
        const std::size_t n = sequence_length(bytes, i, &bad);
        if (n != 0) {
            i += n;
            continue;
        }
        out.append(bytes.substr(run_start, i - run_start));
        out.append(kReplacement);
        // Skipping only the bad subpart resumes at the byte that broke the sequence, so a valid
        // character right after a truncated one is kept.
        i += bad;
        run_start = i;
    }
    out.append(bytes.substr(run_start));
}

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_valid_utf8(out, bytes);
    return out;
}

}  // namespace vimo::protocol
