#pragma once

#include <string_view>

namespace vimo::protocol {

enum class EntryKind { dir, video, other };

// The kind's text on the wire: "dir", "video" or "other".
std::string_view wire_text(EntryKind kind);

// True for the video extensions the headset plays (given without the dot,
// ASCII letters matched without regard to case).
bool is_video_ext(std::string_view ext);

// How a directory entry is presented: directories first, then by the text
// after the name's last dot.
EntryKind classify(std::string_view name, bool is_dir);

}  // namespace vimo::protocol
