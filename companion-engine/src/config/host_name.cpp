/*
 * Chooses a display name for this machine from COMPUTERNAME or HOSTNAME, falling back to a fixed
 * text.
 */
#include <cstdlib>

#include "config/companion_config.hpp"
#include "lib/text.hpp"
#include "vimo/protocol/utf8.hpp"

namespace vimo::engine {

std::string default_host_name() {
    const char* value = std::getenv("COMPUTERNAME");
    if (value == nullptr || !protocol::is_valid_utf8(value)) value = std::getenv("HOSTNAME");
    // A COMPUTERNAME that is valid UTF-8 but blank is not retried with HOSTNAME.
    if (value != nullptr && protocol::is_valid_utf8(value) && !is_blank(value)) return value;
    return "vimo companion";
}

}  // namespace vimo::engine
