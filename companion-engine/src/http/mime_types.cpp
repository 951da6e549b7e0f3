#include "http/mime_types.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include "lib/text.hpp"

namespace vimo::engine::http {
namespace {

struct MimeEntry {
    std::string_view ext;
    std::string_view type;
};

// Compiled in so that the server answers the same on every machine; see
// scripts/gen-mime-table.py for where the entries come from.
constexpr MimeEntry kTable[] = {
#include "http/mime_table.inc"
};

constexpr std::string_view kDefault = "application/octet-stream";

constexpr bool has_upper(std::string_view s) {
    return std::ranges::any_of(s, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The lookup relies on these; a hand edit or a broken generator fails the build.
static_assert(std::ranges::adjacent_find(kTable, std::ranges::greater_equal{}, &MimeEntry::ext) ==
                  std::ranges::end(kTable),
              "mime_table.inc must be sorted by extension without duplicates");
static_assert(std::ranges::none_of(kTable, [](const MimeEntry& e) { return has_upper(e.ext); }),
              "mime_table.inc extensions must be lower case");

}  // namespace

std::string_view mime_type_for_ext(std::string_view ext) {
    if (ext.empty()) return kDefault;
    std::string key(ext);
    ascii_lower_in_place(key);
    const auto it = std::ranges::lower_bound(kTable, std::string_view(key), {}, &MimeEntry::ext);
    if (it == std::ranges::end(kTable) || it->ext != key) return kDefault;
    return it->type;
}

std::string_view mime_type_for_name(std::string_view file_name) {
    // path::extension() keeps the dot; a leading-dot name such as ".mp4" has none.
    const std::string ext = std::filesystem::path(file_name).extension().string();
    if (ext.empty()) return kDefault;
    return mime_type_for_ext(std::string_view(ext).substr(1));
}

}  // namespace vimo::engine::http
