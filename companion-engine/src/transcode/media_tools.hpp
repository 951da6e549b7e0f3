#pragma once

#include <optional>
#include <string>

#include "encoder/encoder.hpp"
#include "transcode/write_once.hpp"

namespace vimo::engine {

// The external media programs, found on PATH at each spawn, and the encoder
// chosen once per server run (none when ffmpeg offered no usable encoder).
struct MediaTools {
    std::string ffmpeg;
    std::string ffprobe;
    WriteOnce<std::optional<Encoder>> encoder;

    MediaTools(std::string ffmpeg_name, std::string ffprobe_name)
        : ffmpeg(std::move(ffmpeg_name)), ffprobe(std::move(ffprobe_name)) {}
};

}  // namespace vimo::engine
