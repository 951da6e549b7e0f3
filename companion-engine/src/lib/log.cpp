/*
 * Keeps one process-wide sink behind a mutex; write copies the pointer under the lock and calls
 * the sink outside it.
 */
#include "lib/log.hpp"

#include <memory>
#include <mutex>

namespace vimo::engine::log {
namespace {

std::mutex g_mutex;
std::shared_ptr<const Sink> g_sink;

}  // namespace

void set_sink(Sink sink) {
    // An empty function is stored as null, so write drops records.
    auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::lock_guard lock(g_mutex);
    g_sink = std::move(next);
}

void write(Level level, std::string_view message) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink) (*sink)(level, message);
}

}  // namespace vimo::engine::log
