#pragma once

#include <string_view>

namespace vimo::protocol {

// The operating system the server runs on, as sent in ServerInfo.
#if defined(__APPLE__)
inline constexpr std::string_view kPlatform = "macos";
#elif defined(_WIN32)
inline constexpr std::string_view kPlatform = "windows";
#elif defined(__linux__)
inline constexpr std::string_view kPlatform = "linux";
#else
#error "unsupported platform"
#endif

}  // namespace vimo::protocol
