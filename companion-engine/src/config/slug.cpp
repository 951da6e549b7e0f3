#include "config/companion_config.hpp"

namespace vimo::engine {

// Works byte by byte: every non-ASCII byte is a separator, and a run of
// separators collapses to one dash, so a multi-byte character gives the same
// result as treating it as one character.
std::string slug(std::string_view display_name) {
    std::string out;
    out.reserve(display_name.size());
    bool last_dash = false;
    for (const char ch : display_name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
            last_dash = false;
        } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += ch;
            last_dash = false;
        } else if (!out.empty() && !last_dash) {
            out += '-';
            last_dash = true;
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    if (out.empty()) out = "share";
    return out;
}

}  // namespace vimo::engine
