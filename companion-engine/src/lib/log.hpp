#pragma once

#include <functional>
#include <string_view>

namespace vimo::engine::log {

enum class Level { error, warn, info, debug };

// A logging facade: records go to the installed sink, or nowhere when none is
// installed (the desktop app installs none).
using Sink = std::function<void(Level, std::string_view)>;

void set_sink(Sink sink);
void write(Level level, std::string_view message);
inline void info(std::string_view message) { write(Level::info, message); }

}  // namespace vimo::engine::log
