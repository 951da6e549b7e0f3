#pragma once

#include <atomic>
#include <mutex>
#include <optional>

namespace vimo::engine {

// A thread-safe cell that is filled at most once. After it is filled, reads
// take no lock; the first writer wins and later writes are dropped.
template <class T>
class WriteOnce {
public:
    // The stored value, or nothing while the cell is empty.
    std::optional<T> get() const {
        if (!filled_.load(std::memory_order_acquire)) return std::nullopt;
        return value_;
    }

    // Stores value unless the cell is already filled; returns the stored value.
    T set_if_empty(T value) {
        std::lock_guard lock(write_mutex_);
        if (!filled_.load(std::memory_order_relaxed)) {
            value_ = std::move(value);
            filled_.store(true, std::memory_order_release);
        }
        return *value_;
    }

private:
    std::mutex write_mutex_;
    std::atomic<bool> filled_{false};
    std::optional<T> value_;
};

}  // namespace vimo::engine
