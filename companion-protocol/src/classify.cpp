/*
 * Sorts directory entries into the three kinds sent on the wire. classify takes the text after a
 * file name's last dot, and is_video_ext matches it against a fixed list of video extensions,
 * ignoring ASCII case. wire_text turns the resulting kind into its protocol string.
 */
#include "vimo/protocol/classify.hpp"

#include <array>
#include <string>

namespace vimo::protocol {

std::string_view wire_text(EntryKind kind) {
    switch (kind) {
        case EntryKind::dir: return "dir";
        case EntryKind::video: return "video";
        case EntryKind::other: return "other";
    }
    return "other";
}

bool is_video_ext(std::string_view ext) {
    static constexpr std::array<std::string_view, 17> kVideo = {
        "mp4", "m4v", "mkv",  "mov",  "avi", "wmv", "flv", "ts",  "mts",
        "m2ts", "webm", "mpg", "mpeg", "vob", "ogv", "3gp", "iso"};
    // Every listed extension is one to four characters long, so longer or empty text is refused
    // before copying. Only ASCII letters are folded to lower case.
    if (ext.empty() || ext.size() > 4) return false;
    std::string lower(ext);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (std::string_view v : kVideo) {
        if (lower == v) return true;
    }
    return false;
}

EntryKind classify(std::string_view name, bool is_dir) {
    if (is_dir) return EntryKind::dir;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return EntryKind::other;
    return is_video_ext(name.substr(dot + 1)) ? EntryKind::video : EntryKind::other;
}

}  // namespace vimo::protocol
