#pragma once

#include <string>
#include <string_view>

namespace vimo::protocol {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Appends the bytes to out, replacing every ill-formed sequence by U+FFFD.
// Each maximal ill-formed subpart becomes one replacement character, the
// practice Unicode recommends and most decoders follow.
void append_valid_utf8(std::string& out, std::string_view bytes);

// The bytes as valid UTF-8, with the same replacement as above.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace vimo::protocol
