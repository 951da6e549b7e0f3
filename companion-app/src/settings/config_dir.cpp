/*
 * Picks the per-user configuration folder from the environment. The order is an absolute
 * XDG_CONFIG_HOME, then a home folder taken from HOME or the password database, then the system's
 * temporary folder.
 */
#include "settings/config_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace vimo::app {
namespace {

std::filesystem::path home_dir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    // Reached when HOME is unset or relative; the password entry of the real user id supplies the
    // home folder instead.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return {};
}

}  // namespace

std::filesystem::path app_config_dir() {
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / kAppIdentifier;
    }
    if (auto home = home_dir(); !home.empty()) return home / ".config" / kAppIdentifier;
    std::error_code ec;
    // If the temporary folder cannot be found either, ec is set and an empty path is returned with
    // no error reported to the caller.
    return std::filesystem::temp_directory_path(ec);
}

}  // namespace vimo::app
