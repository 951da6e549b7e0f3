#include "shares/sort_key.hpp"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <cstdint>

#include "lib/text.hpp"

namespace vimo::engine {
namespace {

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

LowerCaser::~LowerCaser() {
    if (map_ != nullptr) ucasemap_close(map_);
}

void LowerCaser::append(std::string& out, std::string_view name) {
    // For ASCII text the Unicode mapping is exactly A-Z -> a-z.
    if (is_ascii(name)) {
        for (const char c : name) out += ascii_lower(c);
        return;
    }

    UErrorCode status = U_ZERO_ERROR;
    if (map_ == nullptr) {
        map_ = ucasemap_open("", 0, &status);  // "" is the root locale
        if (U_FAILURE(status)) {
            map_ = nullptr;
            out += name;
            return;
        }
    }
    const auto src_len = static_cast<int32_t>(name.size());
    const std::size_t at = out.size();
    // Lower-casing rarely grows a text; retry once with the exact size if it does.
    std::size_t room = name.size() + name.size() / 2 + 4;
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(at + room);
        status = U_ZERO_ERROR;
        const int32_t n = ucasemap_utf8ToLower(map_, out.data() + at, static_cast<int32_t>(room),
                                               name.data(), src_len, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            room = static_cast<std::size_t>(n);
            continue;
        }
        if (U_FAILURE(status)) break;
        out.resize(at + static_cast<std::size_t>(n));
        return;
    }
    // Unmappable text (cannot happen for valid UTF-8): order by the name as is.
    out.resize(at);
    out += name;
}

void sort_entries(std::vector<protocol::Entry>& entries) {
    // Every key is computed once, into one shared buffer.
    struct Key {
        std::size_t offset;
        std::size_t length;
        std::size_t index;
        bool dir;
    };
    std::string keys;
    std::size_t total = 0;
    for (const protocol::Entry& e : entries) total += e.name.size();
    keys.reserve(total + total / 8);

    LowerCaser lower;
    std::vector<Key> order;
    order.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = keys.size();
        lower.append(keys, entries[i].name);
        order.push_back({at, keys.size() - at, i, entries[i].kind == protocol::EntryKind::dir});
    }

    const std::string_view all = keys;
    // The index as the last tie-break makes the order stable.
    std::sort(order.begin(), order.end(), [all](const Key& a, const Key& b) {
        if (a.dir != b.dir) return a.dir;
        const int c = all.substr(a.offset, a.length).compare(all.substr(b.offset, b.length));
        if (c != 0) return c < 0;
        return a.index < b.index;
    });

    std::vector<protocol::Entry> sorted;
    sorted.reserve(entries.size());
    for (const Key& k : order) sorted.push_back(std::move(entries[k.index]));
    entries = std::move(sorted);
}

}  // namespace vimo::engine
