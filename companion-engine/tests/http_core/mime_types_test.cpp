/*
 * Checks the MIME lookup by bare extension and by file name. A table of every video extension is
 * tried in lower and upper case, both bare and inside a file name. Further tables cover common
 * types, inputs that must fall back to application/octet-stream, and how a name's extension is
 * taken from after its last dot.
 */
#include "http/mime_types.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vimo::engine::http {
namespace {

constexpr std::string_view kOctet = "application/octet-stream";

// Upper-cases ASCII letters only, and every other byte passes through unchanged. The case-folding
// checks therefore exercise ASCII letters only.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

struct ExtCase {
    std::string_view ext;
    std::string_view type;
};

// Every extension the headset lists as a video, with the type it is served as.
constexpr ExtCase kVideo[] = {
    {"mp4", "video/mp4"},         {"m4v", "video/mp4"},        {"mkv", "video/x-matroska"},
    {"mov", "video/quicktime"},   {"avi", "video/x-msvideo"},  {"wmv", "video/x-ms-wmv"},
    {"flv", "video/x-flv"},       {"ts", "video/mp2t"},        {"mts", "video/mp2t"},
    {"m2ts", "video/mp2t"},       {"webm", "video/webm"},      {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},       {"vob", "video/mpeg"},       {"ogv", "video/ogg"},
    {"3gp", "video/3gpp"},        {"iso", "application/x-iso9660-image"},
};

TEST(MimeTypes, EveryVideoExtensionGetsItsVideoTypeInAnyCase) {
    for (const auto& [ext, type] : kVideo) {
        SCOPED_TRACE(std::string(ext));
        // iso is the one entry served under application/, so it is exempt from the video/ prefix
        // check.
        if (ext != "iso") {
            EXPECT_TRUE(mime_type_for_ext(ext).starts_with("video/"));
        }
        EXPECT_EQ(mime_type_for_ext(ext), type);
        // The same type must come back whatever the case of the extension or of the rest of the
        // name; for example, CLIP.MKV gives video/x-matroska.
        EXPECT_EQ(mime_type_for_ext(upper(ext)), type);
        EXPECT_EQ(mime_type_for_name("clip." + std::string(ext)), type);
        EXPECT_EQ(mime_type_for_name("CLIP." + upper(ext)), type);
    }
}

TEST(MimeTypes, CommonExtensions) {
    // Mixed case such as PnG must fold to the same type as png.
    constexpr ExtCase kCommon[] = {
        {"json", "application/json"}, {"txt", "text/plain"},   {"png", "image/png"},
        {"srt", "text/plain"},        {"mp3", "audio/mpeg"},   {"jpg", "image/jpeg"},
        {"html", "text/html"},        {"gz", "application/gzip"}, {"vtt", "text/vtt"},
        {"PnG", "image/png"},         {"sh", "application/x-sh"},  // listed twice; first wins
    };
    for (const auto& [ext, type] : kCommon) {
        SCOPED_TRACE(std::string(ext));
        EXPECT_EQ(mime_type_for_ext(ext), type);
    }
}

TEST(MimeTypes, UnknownOrEmptyExtensionIsOctetStream) {
    using namespace std::string_view_literals;
    // None of these is an exact key: near misses like mp4x and mp, a dot or space attached, and a
    // non-ASCII byte. The sv literal keeps the trailing NUL, so mp4\0 has length four and must not
    // match mp4.
    for (const auto ext : {""sv, "nosuchext"sv, "mp4x"sv, "mp"sv, ".mp4"sv, " mp4"sv, "mp4 "sv,
                           "\xff"sv, "mp4\0"sv}) {
        SCOPED_TRACE(std::string(ext));
        EXPECT_EQ(mime_type_for_ext(ext), kOctet);
    }
    // Past both ends of the sorted table.
    EXPECT_EQ(mime_type_for_ext("\x01"), kOctet);
    EXPECT_EQ(mime_type_for_ext("\x7f\x7f"), kOctet);
}

TEST(MimeTypes, NameUsesTheTextAfterTheLastDot) {
    constexpr struct {
        std::string_view name;
        std::string_view type;
    } kNames[] = {
        {"movie.mp4", "video/mp4"},
        {"Movie.MKV", "video/x-matroska"},
        {"a.tar.gz", "application/gzip"},
        {"holiday.2019.ts", "video/mp2t"},
        {".hidden.mp4", "video/mp4"},
        {"shows/season 1/ep1.webm", "video/webm"},
        {"ep1.webm.part", kOctet},
        {".mp4", kOctet},   // a leading dot starts a hidden name, not an extension
        {"README", kOctet},
        {"a.", kOctet},     // empty extension
        {"", kOctet},
        {".", kOctet},
        {"..", kOctet},
        {"mp4", kOctet},
        {"dir.mp4/", kOctet},  // no file name after the directory
    };
    // Only the text after the last dot counts, so a.tar.gz gives gz. A dot at the very start with
    // nothing before it is not an extension, and a trailing slash leaves no file name to take one
    // from.
    for (const auto& [name, type] : kNames) {
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(mime_type_for_name(name), type);
    }
}

}  // namespace
}  // namespace vimo::engine::http
