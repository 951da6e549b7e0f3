/*
 * Holds one server run's shared state. Token, tools and bind address are fixed at construction.
 * The name and the share map are read under shared locks and replaced by swapping under an
 * exclusive lock.
 */
#include "config/app_state.hpp"

namespace vimo::engine {

AppState::AppState(CompanionConfig config)
    : token_(std::move(config.token)),
      tools_(std::move(config.ffmpeg), std::move(config.ffprobe)),
      bind_(std::move(config.bind)),
      name_(std::move(config.name)),
      shares_(std::move(config.shares)) {}

std::string AppState::name() const {
    std::shared_lock lock(name_mutex_);
    return name_;
}

void AppState::set_name(std::string name) {
    std::unique_lock lock(name_mutex_);
    name_.swap(name);
    // the old name is destroyed after the lock is released
    lock.unlock();
}

std::vector<protocol::Share> AppState::share_list() const {
    std::shared_lock lock(shares_mutex_);
    std::vector<protocol::Share> out;
    out.reserve(shares_.size());
    // The map is ordered by id, so the list comes out ascending by id.
    for (const auto& [id, root] : shares_) out.push_back({root.id, root.name});
    return out;
}

std::optional<ShareRoot> AppState::find_share(std::string_view id) const {
    std::shared_lock lock(shares_mutex_);
    const auto it = shares_.find(id);
    if (it == shares_.end()) return std::nullopt;
    // Returns a copy so the caller keeps a usable root after the lock is dropped and after a later
    // set_shares swap.
    return it->second;
}

void AppState::set_shares(ShareMap shares) {
    std::unique_lock lock(shares_mutex_);
    // The swap leaves the old map in the parameter, which is freed at return after the unlock, so
    // readers wait only for the swap itself.
    shares_.swap(shares);
    lock.unlock();
}

}  // namespace vimo::engine
