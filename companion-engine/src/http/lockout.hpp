/*
 * Sets the lock-out limits and declares the calls that read and update AppState's failure table.
 */
#pragma once

#include <boost/asio/ip/address.hpp>

#include <chrono>

#include "config/app_state.hpp"

namespace vimo::engine::http {

// The per-address lock-out after repeated failed token checks.
inline constexpr std::chrono::seconds kFailureWindow{60};
inline constexpr std::uint32_t kFailuresToLock = 10;
inline constexpr std::chrono::seconds kLockDuration{30};
// The table size at which record_failure purges entries that are neither locked nor inside a fresh
// window.
inline constexpr std::size_t kPurgeThreshold = 4096;

bool is_locked(AppState& state, const boost::asio::ip::address& ip, Instant now);
void record_failure(AppState& state, const boost::asio::ip::address& ip, Instant now);
void record_success(AppState& state, const boost::asio::ip::address& ip);

}  // namespace vimo::engine::http
