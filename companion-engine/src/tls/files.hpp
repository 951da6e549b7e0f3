#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.hpp"

namespace vimo::engine::tls_detail {

// The whole file, or nothing when it cannot be read or is not valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// Replaces `path` with `content` so that a reader sees either the old file
// or the complete new one, never a torn mix. The new file is created with
// `mode` (before the umask, unless `exact_mode`, which ignores the umask)
// from its first byte on. The error is the operating system's message.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view content,
                                   mode_t mode, bool exact_mode);

}  // namespace vimo::engine::tls_detail
