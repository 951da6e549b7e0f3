#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vimo/protocol/classify.hpp"

namespace vimo::protocol {

inline constexpr std::uint32_t kProtocolVersion = 2;
inline constexpr std::string_view kAppId = "vimo-companion";
inline constexpr std::string_view kServerVersion = "0.1.0";

// Each record writes itself as one compact JSON object, members in the
// order the headset expects.

// Answer of "/vimo/v1/info".
struct ServerInfo {
    std::string app;
    std::string version;
    std::string name;
    std::string platform;
    std::uint32_t protocol_version = 0;

    std::string to_json() const;
};

struct Share {
    std::string id;
    std::string name;
};

// Answer of "/vimo/v1/shares".
struct SharesResponse {
    std::vector<Share> shares;

    std::string to_json() const;
};

struct Entry {
    std::string name;
    EntryKind kind = EntryKind::other;
    std::uint64_t size = 0;
    std::uint64_t mtime = 0;
};

// Answer of "/vimo/v1/list".
struct ListResponse {
    std::string share;
    std::string path;
    std::vector<Entry> entries;

    std::string to_json() const;
};

// Answer of "/vimo/v1/probe".
struct MediaInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string video_codec;
    std::string audio_codec;
    double duration_secs = 0.0;
    bool transcode_recommended = false;
    std::uint32_t target_height = 0;

    std::string to_json() const;
};

}  // namespace vimo::protocol
