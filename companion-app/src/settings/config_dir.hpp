#pragma once

#include <filesystem>
#include <string_view>

namespace vimo::app {

// Names the per-user configuration folder.
inline constexpr std::string_view kAppIdentifier = "app.vimo.companion";

// The per-user configuration folder of the application:
// $XDG_CONFIG_HOME/<identifier>, else ~/.config/<identifier>; the system's
// temporary folder when neither can be worked out.
std::filesystem::path app_config_dir();

}  // namespace vimo::app
