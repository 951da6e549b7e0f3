#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace vimo::engine {

// One shared folder.
struct ShareRoot {
    std::string id;              // slug of the display name, unique per configuration
    std::string name;            // display name exactly as given
    std::filesystem::path path;  // canonical folder path
};

// Share id -> root, ordered by the ids' UTF-8 bytes.
using ShareMap = std::map<std::string, ShareRoot, std::less<>>;

}  // namespace vimo::engine
