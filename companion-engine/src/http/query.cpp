#include "http/query.hpp"

#include <boost/url/encoding_opts.hpp>
#include <boost/url/parse_query.hpp>

#include <cstdint>

#include "lib/text.hpp"
#include "vimo/protocol/utf8.hpp"

namespace vimo::engine::http {
namespace {

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters RFC 3986 allows unescaped in a query.
bool is_query_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':                      // unreserved
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':            // sub-delims
        case ':': case '@': case '/': case '?':
            return true;
        default:
            return false;
    }
}

// Clients do not always escape what they send. Escapes every byte the URL
// grammar refuses, including a "%" that starts no escape, so that the
// decoder reads it as the byte itself instead of failing the request.
std::string escape_stray_bytes(std::string_view raw) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c == '%' && i + 2 < raw.size() && is_hex(raw[i + 1]) && is_hex(raw[i + 2])) {
            out += raw.substr(i, 3);
            i += 2;
        } else if (c != '%' && is_query_char(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

}  // namespace

QueryMap parse_query(std::string_view raw) {
    QueryMap out;
    if (raw.empty()) return out;
    const std::string escaped = escape_stray_bytes(raw);
    auto params = boost::urls::parse_query(escaped);
    if (!params) return out;  // cannot happen after escaping

    boost::urls::encoding_opts opts;
    opts.space_as_plus = true;
    for (const auto& p : *params) {
        if (p.key.empty() && !p.has_value) continue;  // "&&"
        std::string key = protocol::to_valid_utf8(p.key.decode(opts));
        std::string value = p.has_value ? protocol::to_valid_utf8(p.value.decode(opts)) : std::string();
        out.insert_or_assign(std::move(key), std::move(value));
    }
    return out;
}

std::optional<std::uint32_t> u_param(const QueryMap& query, std::string_view key) {
    const auto it = query.find(key);
    if (it == query.end()) return std::nullopt;
    const auto value = parse_decimal(it->second);
    if (!value || *value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

}  // namespace vimo::engine::http
