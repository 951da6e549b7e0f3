/*
 * Parses the command line into Options, or into a UsageError carrying the first problem found.
 * Each value flag accepts --flag=value or --flag followed by the next argument. A repeated flag
 * overwrites its earlier value, except --share, which appends. --help only sets a flag, and main
 * prints kUsage.
 */
#include "options.hpp"

#include <charconv>

namespace vimo::serve {

const char* const kUsage =
    "usage: companion-serve [--config-dir DIR] [--port N] [--token T] [--name NAME]\n"
    "                       [--share NAME=PATH]...\n"
    "\n"
    "Shares folders with the vimo player on a headset over HTTPS, without the\n"
    "desktop window. Prints the pairing link, then serves until SIGINT or SIGTERM.\n"
    "\n"
    "  --config-dir DIR    where the TLS identity (companion-cert.pem and\n"
    "                      companion-key.pem) is kept and created if missing;\n"
    "                      defaults to the desktop app's configuration folder, so\n"
    "                      both share one identity and one pairing\n"
    "  --port N            TCP port, 1-65535 (default 8770)\n"
    "  --token T           access token the headset must present (default: a new\n"
    "                      random 6-character token for this run)\n"
    "  --name NAME         machine name shown on the headset (default: the host name)\n"
    "  --share NAME=PATH   share the folder PATH under the display name NAME; repeat\n"
    "                      for more folders\n"
    "  --help              show this text\n";

namespace {

// Accepts only decimal digits filling the whole text, from 1 to 65535. from_chars refuses signs
// and empty text, and the end check refuses trailing junk such as 80x.
std::optional<std::uint16_t> parse_port(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    if (text.empty() || res.ec != std::errc() || res.ptr != end || value < 1 || value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& args) {
    Options opts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> value;
        // Only arguments starting with -- are split, at the first =. So --share=A=B=/x gives flag
        // --share and value A=B=/x, while a bare word keeps its = and is reported as unknown.
        if (const auto eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            value = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // Help does not stop parsing, so a bad option later on the line still returns an error.
        if (flag == "--help" || flag == "-h") {
            opts.help = true;
            continue;
        }
        const bool takes_value = flag == "--config-dir" || flag == "--port" || flag == "--token" ||
                                 flag == "--name" || flag == "--share";
        if (!takes_value) return UsageError{"unknown option: " + args[i]};
        if (!value) {
            // A value flag at the end without = has nothing to take. Otherwise the next argument
            // is consumed even if it starts with --.
            if (i + 1 >= args.size()) return UsageError{"option " + flag + " needs a value"};
            value = args[++i];
        }
        if (flag == "--config-dir") {
            // --config-dir= yields an empty value, which is refused; an empty --token or --name is
            // stored as given.
            if (value->empty()) return UsageError{"--config-dir needs a folder"};
            opts.config_dir = *value;
        } else if (flag == "--port") {
            const auto port = parse_port(*value);
            if (!port) return UsageError{"invalid port '" + *value + "': must be a number from 1 to 65535"};
            opts.port = *port;
        } else if (flag == "--token") {
            opts.token = *value;
        } else if (flag == "--name") {
            opts.name = *value;
        } else {
            // The share name ends at the first =, so the folder path may itself contain =.
            const auto eq = value->find('=');
            if (eq == std::string::npos) return UsageError{"invalid share '" + *value + "': expected NAME=PATH"};
            opts.shares.push_back({value->substr(0, eq), value->substr(eq + 1)});
        }
    }
    return opts;
}

}  // namespace vimo::serve
