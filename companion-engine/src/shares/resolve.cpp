#include "shares/resolve.hpp"

#include <stdlib.h>

#include <memory>

namespace vimo::engine {
namespace {

// Calls f(component) for every "/"-separated component of rel that names
// something: empty components (leading, doubled, trailing slashes) and "."
// are skipped. Stops early when f returns false.
template <class F>
void for_each_component(std::string_view rel, F&& f) {
    std::size_t start = 0;
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        const std::string_view part = rel.substr(start, end - start);
        if (!part.empty() && part != "." && !f(part)) return;
        start = end + 1;
    }
}

// True when path is root or lies below it, compared by whole components so
// that "/srv/Movies2" is not inside "/srv/Movies".
bool is_within(std::string_view path, std::string_view root) {
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (root == "/") return !path.empty() && path.front() == '/';
    if (path.substr(0, root.size()) != root) return false;
    return path.size() == root.size() || path[root.size()] == '/';
}

}  // namespace

std::optional<std::pair<std::string, std::string>> share_and_path(const http::QueryMap& query) {
    const auto share = query.find("share");
    if (share == query.end() || share->second.empty()) return std::nullopt;
    const auto path = query.find("path");
    return std::pair{share->second, path == query.end() ? std::string() : path->second};
}

Result<std::filesystem::path, ShareError> resolve(const ShareRoot& root, std::string_view rel) {
    // Refuse every ".." up front, even one that would stay inside the share:
    // nothing the headset is given ever contains one.
    bool parent = false;
    bool nul = false;
    for_each_component(rel, [&](std::string_view part) {
        if (part == "..") parent = true;
        if (part.find('\0') != std::string_view::npos) nul = true;
        return !parent;
    });
    if (parent) return ShareError::not_allowed;
    // The C path functions would stop reading at the NUL and resolve a
    // shorter path than the one asked for.
    if (nul) return ShareError::not_found;

    const std::string& base = root.path.native();
    // A root that is not an absolute path would make "inside" meaningless.
    if (base.empty() || base.front() != '/') return ShareError::not_found;
    std::string joined = base;
    joined.reserve(base.size() + rel.size() + 1);
    for_each_component(rel, [&](std::string_view part) {
        if (joined.empty() || joined.back() != '/') joined += '/';
        joined += part;
        return true;
    });

    const std::unique_ptr<char, decltype(&::free)> real(::realpath(joined.c_str(), nullptr), &::free);
    if (!real) return ShareError::not_found;
    std::string canonical(real.get());
    if (!is_within(canonical, base)) return ShareError::not_allowed;
    return std::filesystem::path(std::move(canonical));
}

std::variant<std::filesystem::path, http::Response> resolve_file(const AppState& state,
                                                                 const http::QueryMap& query) {
    auto params = share_and_path(query);
    if (!params) return http::Response::text(400, "missing share");
    const std::optional<ShareRoot> root = state.find_share(params->first);
    if (!root) return share_error_response(ShareError::unknown_share);
    auto resolved = resolve(*root, params->second);
    if (!resolved) return share_error_response(resolved.error());
    return std::move(resolved).value();
}

}  // namespace vimo::engine
