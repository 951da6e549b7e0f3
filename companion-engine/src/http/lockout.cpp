/*
 * Tracks failed token checks per client address in AppState's table, under its mutex. Failures
 * within a window count toward a lock, a lock blocks the address until it expires, and a success
 * removes the address's entry.
 */
#include "http/lockout.hpp"

#include <mutex>

namespace vimo::engine::http {
namespace {

bool locked_at(const FailState& s, Instant now) {
    return s.locked_until.has_value() && *s.locked_until > now;
}

bool window_fresh(const FailState& s, Instant now) {
    return s.window_start.has_value() && now - *s.window_start <= kFailureWindow;
}

}  // namespace

bool is_locked(AppState& state, const boost::asio::ip::address& ip, Instant now) {
    std::lock_guard lock(state.failures_mutex);
    const auto it = state.failures.find(ip);
    return it != state.failures.end() && locked_at(it->second, now);
}

void record_failure(AppState& state, const boost::asio::ip::address& ip, Instant now) {
    std::lock_guard lock(state.failures_mutex);
    auto& map = state.failures;
    // Once the table reaches the threshold, entries that are neither locked nor inside a fresh
    // window are dropped before the insert.
    if (map.size() >= kPurgeThreshold) {
        std::erase_if(map, [now](const auto& kv) {
            return !locked_at(kv.second, now) && !window_fresh(kv.second, now);
        });
    }
    FailState& s = map[ip];
    // A stale window starts over. For example, ten failures within 60 seconds lock the address for
    // 30 seconds, and counting restarts at that moment.
    if (!s.window_start || now - *s.window_start > kFailureWindow) {
        s.count = 0;
        s.window_start = now;
        s.locked_until.reset();
    }
    s.count += 1;
    if (s.count >= kFailuresToLock) {
        s.locked_until = now + kLockDuration;
        s.count = 0;
        s.window_start = now;
    }
}

void record_success(AppState& state, const boost::asio::ip::address& ip) {
    std::lock_guard lock(state.failures_mutex);
    state.failures.erase(ip);
}

}  // namespace vimo::engine::http
