#pragma once

#include <string_view>

namespace vimo::engine::http {

// True when every byte is visible ASCII (0x20 to 0x7E) or a tab: the only
// header values the engine reads.
inline bool is_visible_ascii_or_tab(std::string_view value) {
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (!((c >= 0x20 && c <= 0x7E) || c == '\t')) return false;
    }
    return true;
}

}  // namespace vimo::engine::http
