#pragma once

#include <string>

namespace vimo::engine {

enum class EncoderKind { Software, VideoToolbox };

// The H.264 encoder the transcoder passes after "-c:v".
struct Encoder {
    std::string name;
    EncoderKind kind = EncoderKind::Software;

    bool operator==(const Encoder&) const = default;
};

}  // namespace vimo::engine
