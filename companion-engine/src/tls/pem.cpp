#include "tls/pem.hpp"

#include <cstdint>

#include "tls/base64.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {
namespace tls_detail {
namespace {

std::string begin_marker(std::string_view label) {
    return "-----BEGIN " + std::string(label) + "-----";
}

std::string end_marker(std::string_view label) {
    return "-----END " + std::string(label) + "-----";
}

// Unicode White_Space code points beyond ASCII.
bool is_unicode_space(std::uint32_t cp) {
    return cp == 0x85 || cp == 0xa0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200a) ||
           cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000;
}

// Length of the white-space character at the start of s, or 0. The text is
// not assumed to be valid UTF-8: anything that is not a well-formed white
// space sequence is kept and later fails the base64 check.
std::size_t whitespace_length(std::string_view s) {
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0d)) return 1;
    if (b0 == 0xc2 && s.size() >= 2) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        if ((b1 & 0xc0) == 0x80 && is_unicode_space(0x80u | (b1 & 0x3fu))) return 2;
    }
    if ((b0 == 0xe1 || b0 == 0xe2 || b0 == 0xe3) && s.size() >= 3) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        const auto b2 = static_cast<unsigned char>(s[2]);
        if ((b1 & 0xc0) == 0x80 && (b2 & 0xc0) == 0x80) {
            const std::uint32_t cp = ((b0 & 0x0fu) << 12) | ((b1 & 0x3fu) << 6) | (b2 & 0x3fu);
            if (is_unicode_space(cp)) return 3;
        }
    }
    return 0;
}

}  // namespace

std::optional<PemBlock> find_pem_block(std::string_view text, std::string_view label,
                                       std::size_t from) {
    const std::string begin = begin_marker(label);
    const std::size_t begin_at = text.find(begin, from);
    if (begin_at == std::string_view::npos) return std::nullopt;
    const std::size_t body_at = begin_at + begin.size();
    const std::string end = end_marker(label);
    const std::size_t end_at = text.find(end, body_at);
    if (end_at == std::string_view::npos) return std::nullopt;
    return PemBlock{text.substr(body_at, end_at - body_at), end_at + end.size()};
}

std::optional<std::string> decode_pem_body(std::string_view body) {
    std::string compact;
    compact.reserve(body.size());
    while (!body.empty()) {
        if (const std::size_t n = whitespace_length(body)) {
            body.remove_prefix(n);
        } else {
            compact += body.front();
            body.remove_prefix(1);
        }
    }
    return base64_decode_strict(compact);
}

std::string pem_encode(std::string_view label, std::string_view der) {
    const std::string b64 = base64_encode(der);
    std::string out = begin_marker(label) + "\n";
    for (std::size_t i = 0; i < b64.size(); i += 64) {
        out.append(b64, i, 64);
        out += '\n';
    }
    out += end_marker(label) + "\n";
    return out;
}

}  // namespace tls_detail

std::optional<std::string> certificate_fingerprint(std::string_view cert_pem) {
    const auto block = tls_detail::find_pem_block(cert_pem, "CERTIFICATE");
    if (!block) return std::nullopt;
    const auto der = tls_detail::decode_pem_body(block->body);
    if (!der) return std::nullopt;
    return hex_sha256(*der);
}

}  // namespace vimo::engine
