#include "tls/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

#include "tls/tls.hpp"

namespace vimo::engine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = make_decode_table();

}  // namespace

std::optional<std::string> base64_decode_strict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;

    // Padding is only allowed as the last one or two characters of the text.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    const std::string_view data = text.substr(0, text.size() - padding);

    std::string out;
    out.reserve(data.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : data) {
        const std::uint8_t v = kDecode[static_cast<unsigned char>(c)];
        if (v == kInvalid) return std::nullopt;  // also catches a '=' in the middle
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    // What is left over must be the zero bits that only fill the last
    // character; anything else means several texts decode to the same bytes.
    if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

namespace tls_detail {

std::string base64_encode(std::string_view bytes) {
    // Four characters per three bytes, plus the NUL OpenSSL writes; no line breaks.
    std::string buf(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(buf.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

}  // namespace tls_detail
}  // namespace vimo::engine
