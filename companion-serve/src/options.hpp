/*
 * Holds the parsed companion-serve command line: port 8770 by default, and empty optionals for
 * anything not given. It also declares the usage error, the parser and the help text.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/companion_config.hpp"

namespace vimo::serve {

struct Options {
    std::optional<std::filesystem::path> config_dir;
    std::uint16_t port = 8770;
    std::optional<std::string> token;
    std::optional<std::string> name;
    std::vector<engine::SharedFolder> shares;
    bool help = false;
};

struct UsageError {
    std::string message;
};

// Parses the command line (without the program name).
std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace vimo::serve
