#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/share_root.hpp"
#include "lib/error.hpp"

namespace vimo::engine {

// Where the server listens: always the IPv4 wildcard with the configured port.
struct BindAddress {
    std::string ip = "0.0.0.0";
    std::uint16_t port = 0;

    std::string to_string() const { return ip + ":" + std::to_string(port); }
};

// A folder the user shares, under its display name.
struct SharedFolder {
    std::string name;
    std::filesystem::path folder;
};

// The engine's configuration, built from the user's settings.
struct CompanionConfig {
    std::string token;
    std::string name;
    std::string ffmpeg;
    std::string ffprobe;
    BindAddress bind;
    ShareMap shares;

    // Validates every folder and derives the share ids; the first failing share
    // fails the whole build. Absent token and name get generated defaults.
    static Result<CompanionConfig> create(std::uint16_t port, std::optional<std::string> token,
                                          std::optional<std::string> name,
                                          const std::vector<SharedFolder>& shares);
};

// Share id from a display name: lower-case ASCII letters and digits, runs of
// anything else collapsed to one "-", never empty ("share").
std::string slug(std::string_view display_name);

// A new 6-character access token from the OS's secure random generator.
std::string generate_token();

// The machine name: COMPUTERNAME, else HOSTNAME, else "vimo companion".
std::string default_host_name();

}  // namespace vimo::engine
