#pragma once

#include <string>

namespace vimo::engine {

// The LAN IPv4 address the OS would use towards the internet, as dotted
// decimal; "127.0.0.1" when there is none. Sends nothing.
std::string detect_lan_ip();

}  // namespace vimo::engine
