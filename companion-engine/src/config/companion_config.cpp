/*
 * Builds the engine configuration. Each shared folder is checked and canonicalized, given a slug
 * id and stored in an ordered map. A missing token or name gets a generated default, the tools get
 * plain program names, and the bind address is the IPv4 wildcard on the given port.
 */
#include "config/companion_config.hpp"

#include <system_error>

namespace vimo::engine {

Result<CompanionConfig> CompanionConfig::create(std::uint16_t port,
                                                std::optional<std::string> token,
                                                std::optional<std::string> name,
                                                const std::vector<SharedFolder>& shares) {
    namespace fs = std::filesystem;
    ShareMap map;
    for (const SharedFolder& share : shares) {
        std::error_code ec;
        // A path with a NUL byte would be cut short by the OS call; refuse it.
        fs::path canonical;
        if (share.folder.native().find('\0') != std::string::npos) {
            ec = std::make_error_code(std::errc::invalid_argument);
        } else {
            canonical = fs::canonical(share.folder, ec);
        }
        if (ec) {
            return Error("share path " + share.folder.string() + ": " + ec.message());
        }
        // With an error code, is_directory returns false on failure, so a folder removed after
        // canonicalization also ends up here.
        if (!fs::is_directory(canonical, ec)) {
            return Error("share path is not a directory: " + canonical.string());
        }
        std::string id = slug(share.name);
        // Different names can give the same slug; for example "My Films" and "my-films" both give
        // "my-films". Such a duplicate fails the build instead of overwriting the earlier share.
        if (map.contains(id)) {
            return Error("duplicate share id '" + id + "' (from name '" + share.name +
                         "') \xE2\x80\x94 rename one");
        }
        map.emplace(id, ShareRoot{id, share.name, std::move(canonical)});
    }

    CompanionConfig cfg;
    cfg.token = token ? std::move(*token) : generate_token();
    cfg.name = name ? std::move(*name) : default_host_name();
    cfg.ffmpeg = "ffmpeg";
    cfg.ffprobe = "ffprobe";
    cfg.bind = BindAddress{"0.0.0.0", port};
    cfg.shares = std::move(map);
    return cfg;
}

}  // namespace vimo::engine
