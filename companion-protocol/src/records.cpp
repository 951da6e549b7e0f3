/*
 * Serializes the protocol's response records to JSON. Each to_json builds one object with
 * JsonWriter in a fixed key order, so the field names and their order on the wire are set here.
 */
#include "vimo/protocol/records.hpp"

#include "vimo/protocol/json_writer.hpp"

namespace vimo::protocol {

std::string ServerInfo::to_json() const {
    JsonWriter w;
    w.begin_object()
        .key("app").value(app)
        .key("version").value(version)
        .key("name").value(name)
        .key("platform").value(platform)
        .key("protocol_version").value(protocol_version)
        .end_object();
    return std::move(w).str();
}

std::string SharesResponse::to_json() const {
    JsonWriter w;
    w.begin_object().key("shares").begin_array();
    // An empty shares list still writes the key with an empty array, giving {"shares":[]}.
    for (const Share& s : shares) {
        w.begin_object().key("id").value(s.id).key("name").value(s.name).end_object();
    }
    w.end_array().end_object();
    return std::move(w).str();
}

std::string ListResponse::to_json() const {
    JsonWriter w;
    w.begin_object()
        .key("share").value(share)
        .key("path").value(path)
        .key("entries").begin_array();
    // Entries are written in their stored order, one object each.
    for (const Entry& e : entries) {
        w.begin_object()
            .key("name").value(e.name)
            .key("kind").value(wire_text(e.kind))
            .key("size").value(e.size)
            .key("mtime").value(e.mtime)
            .end_object();
    }
    w.end_array().end_object();
    return std::move(w).str();
}

// A NaN duration_secs comes out as null, as the records tests show; every other field is always
// written.
std::string MediaInfo::to_json() const {
    JsonWriter w;
    w.begin_object()
        .key("width").value(width)
        .key("height").value(height)
        .key("video_codec").value(video_codec)
        .key("audio_codec").value(audio_codec)
        .key("duration_secs").value(duration_secs)
        .key("transcode_recommended").value(transcode_recommended)
        .key("target_height").value(target_height)
        .end_object();
    return std::move(w).str();
}

}  // namespace vimo::protocol
