#pragma once

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/companion_config.hpp"
#include "config/share_root.hpp"
#include "transcode/media_tools.hpp"
#include "vimo/protocol/records.hpp"

namespace vimo::engine {

using MonoClock = std::chrono::steady_clock;
using Instant = MonoClock::time_point;

// Failed token checks of one client address in the current counting window.
struct FailState {
    std::optional<Instant> window_start;
    std::optional<Instant> locked_until;
    std::uint32_t count = 0;
};

// The state every request of one server run reads, and the desktop updates.
// The name and the share map change in place; everything else is fixed.
class AppState {
public:
    explicit AppState(CompanionConfig config);
    static std::shared_ptr<AppState> create(CompanionConfig config) {
        return std::make_shared<AppState>(std::move(config));
    }

    const std::string& token() const { return token_; }
    MediaTools& tools() { return tools_; }
    const BindAddress& bind() const { return bind_; }

    std::string name() const;
    void set_name(std::string name);

    // Every share as {id, name}, ascending by id.
    std::vector<protocol::Share> share_list() const;
    // A copy of one share's root, taken under the read lock.
    std::optional<ShareRoot> find_share(std::string_view id) const;
    void set_shares(ShareMap shares);

    // The lock-out table (see http/lockout.hpp); guarded by failures_mutex.
    std::mutex failures_mutex;
    std::unordered_map<boost::asio::ip::address, FailState> failures;

private:
    const std::string token_;
    MediaTools tools_;
    const BindAddress bind_;

    mutable std::shared_mutex name_mutex_;
    std::string name_;

    mutable std::shared_mutex shares_mutex_;
    ShareMap shares_;
};

inline void set_shares(AppState& state, ShareMap shares) { state.set_shares(std::move(shares)); }
inline void set_name(AppState& state, std::string name) { state.set_name(std::move(name)); }

}  // namespace vimo::engine
