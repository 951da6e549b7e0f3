#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vimo::protocol {

// Everything the headset needs to reach and trust the server.
struct PairingInfo {
    std::string host;
    std::uint16_t port = 0;
    std::string token;
    std::string name;
    std::string fp;
    std::uint32_t v = 0;

    // "vimo-companion://pair?host=..&port=..&token=..&name=..&fp=..&v=.."
    std::string to_uri() const;
};

// Percent-encodes every byte except A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string pct_encode(std::string_view text);

}  // namespace vimo::protocol
