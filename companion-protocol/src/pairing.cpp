/*
 * Builds the pairing link. pct_encode percent-encodes every byte outside letters, digits and -._~
 * using uppercase hex, and PairingInfo::to_uri places host, port, token, name, fingerprint and
 * version in a fixed query order.
 */
#include "vimo/protocol/pairing.hpp"

namespace vimo::protocol {

std::string pct_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte expands to at most three characters, so this reserve covers the worst case.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string PairingInfo::to_uri() const {
    std::string uri = "vimo-companion://pair?host=";
    uri += pct_encode(host);
    uri += "&port=";
    uri += std::to_string(port);
    uri += "&token=";
    uri += pct_encode(token);
    uri += "&name=";
    uri += pct_encode(name);
    uri += "&fp=";
    uri += pct_encode(fp);
    uri += "&v=";
    uri += std::to_string(v);
    return uri;
}

}  // namespace vimo::protocol
