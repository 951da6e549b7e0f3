/*
 * Compares each record's to_json output with the full expected text. The cases cover escaping
 * inside fields, empty collections, invalid UTF-8 in a name, the largest size value and a NaN
 * duration.
 */
#include "vimo/protocol/records.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "vimo/protocol/platform.hpp"

namespace vimo::protocol {
namespace {

TEST(ServerInfo, WholeText) {
    ServerInfo info{std::string(kAppId), std::string(kServerVersion), "Living \"Room\" PC",
                    std::string(kPlatform), kProtocolVersion};
    // The expected text also fixes kAppId, kServerVersion, kPlatform and kProtocolVersion from
    // platform.hpp, so changing any of them breaks this test.
    EXPECT_EQ(info.to_json(),
              R"({"app":"vimo-companion","version":"0.1.0","name":"Living \"Room\" PC","platform":"linux","protocol_version":2})");
}

TEST(SharesResponse, Table) {
    const struct {
        SharesResponse in;
        std::string out;
    } cases[] = {
        {{}, R"({"shares":[]})"},
        {{{{"movies", "Movies"}}}, R"({"shares":[{"id":"movies","name":"Movies"}]})"},
        {{{{"a-b", "a\\b \"q\""}, {"t", "\xC3\x89t\xC3\xA9"}}},
         "{\"shares\":[{\"id\":\"a-b\",\"name\":\"a\\\\b \\\"q\\\"\"},{\"id\":\"t\",\"name\":\"\xC3\x89t\xC3\xA9\"}]}"},
    };
    // The third case needs a backslash and quotes escaped inside a name, while the accented bytes
    // stay raw.
    for (const auto& c : cases) EXPECT_EQ(c.in.to_json(), c.out);
}

TEST(ListResponse, Table) {
    const struct {
        ListResponse in;
        std::string out;
    } cases[] = {
        {{"movies", "", {}}, R"({"share":"movies","path":"","entries":[]})"},
        {{"movies",
          "Movies/2024",
          {{"Beta", EntryKind::dir, 0, 1700000000},
           {"alpha.mkv", EntryKind::video, 5000, 1},
           {"bad\xFFname", EntryKind::other, std::numeric_limits<std::uint64_t>::max(), 0}}},
         "{\"share\":\"movies\",\"path\":\"Movies/2024\",\"entries\":["
         "{\"name\":\"Beta\",\"kind\":\"dir\",\"size\":0,\"mtime\":1700000000},"
         "{\"name\":\"alpha.mkv\",\"kind\":\"video\",\"size\":5000,\"mtime\":1},"
         "{\"name\":\"bad\xEF\xBF\xBDname\",\"kind\":\"other\",\"size\":18446744073709551615,\"mtime\":0}]}"},
    };
    // Entries keep their given order. The 0xFF byte in a name becomes U+FFFD, and the maximum
    // uint64_t size is written in full.
    for (const auto& c : cases) EXPECT_EQ(c.in.to_json(), c.out);
}

TEST(MediaInfo, Table) {
    const struct {
        MediaInfo in;
        std::string out;
    } cases[] = {
        {{3840, 2160, "hevc", "aac", 5025.541, true, 1080},
         R"({"width":3840,"height":2160,"video_codec":"hevc","audio_codec":"aac","duration_secs":5025.541,"transcode_recommended":true,"target_height":1080})"},
        {{0, 0, "", "", std::numeric_limits<double>::quiet_NaN(), false, 0},
         R"({"width":0,"height":0,"video_codec":"","audio_codec":"","duration_secs":null,"transcode_recommended":false,"target_height":0})"},
        {{1, 2, "h264", "", 0.1, false, 2},
         R"({"width":1,"height":2,"video_codec":"h264","audio_codec":"","duration_secs":0.1,"transcode_recommended":false,"target_height":2})"},
    };
    // A NaN duration becomes null while the other fields keep their zero and empty values.
    // 5025.541 and 0.1 come out in shortest form.
    for (const auto& c : cases) EXPECT_EQ(c.in.to_json(), c.out);
}

}  // namespace
}  // namespace vimo::protocol
