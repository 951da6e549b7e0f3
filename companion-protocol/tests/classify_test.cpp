/*
 * Checks extension matching and entry classification. It covers every listed extension in lower
 * and upper case, near misses and non-ASCII look-alikes, and a table of names with several dots,
 * empty extensions and the directory flag.
 */
#include "vimo/protocol/classify.hpp"

#include <gtest/gtest.h>

namespace vimo::protocol {
namespace {

TEST(IsVideoExt, AllSeventeenInAnyAsciiCase) {
    for (const char* ext : {"mp4", "m4v", "mkv", "mov", "avi", "wmv", "flv", "ts", "mts", "m2ts",
                            "webm", "mpg", "mpeg", "vob", "ogv", "3gp", "iso"}) {
        std::string upper(ext);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(is_video_ext(ext)) << ext;
        EXPECT_TRUE(is_video_ext(upper)) << upper;
    }
}

TEST(IsVideoExt, RejectsOthers) {
    // Padded, dotted and longer forms fail because the match is exact. The two multibyte cases
    // fail because only ASCII letters are folded and the comparison is byte for byte.
    for (const char* ext : {"", "txt", "mp3", "mp", "mp44", "mkv ", " mkv", ".mkv", "m4a", "jpeg",
                            "m\xC4\xB1nv",  // dotless i
                            "MK\xE2\x80\x8BV"}) {
        EXPECT_FALSE(is_video_ext(ext)) << ext;
    }
}

TEST(Classify, Table) {
    const struct {
        const char* name;
        bool is_dir;
        EntryKind kind;
    } cases[] = {
        {"MOVIE.MKV", false, EntryKind::video},
        {"Clip.Mp4", false, EntryKind::video},
        {"concert.M2TS", false, EntryKind::video},
        {"disc.iso", false, EntryKind::video},
        {"archive.mkv.txt", false, EntryKind::other},
        {"show.part1.mkv", false, EntryKind::video},
        {"mp4", false, EntryKind::other},
        {"trailer.", false, EntryKind::other},
        {".mkv", false, EntryKind::video},
        {"holiday.mp4", true, EntryKind::dir},
        {"notes", true, EntryKind::dir},
        {"film.\xEF\xBD\x8D\xEF\xBD\x90\xEF\xBC\x94", false, EntryKind::other},  // full-width mp4
        {"", false, EntryKind::other},
    };
    // Only the text after the last dot counts, so archive.mkv.txt is other while show.part1.mkv is
    // video. A trailing dot leaves an empty extension, and the directory flag wins over any name.
    for (const auto& c : cases) EXPECT_EQ(classify(c.name, c.is_dir), c.kind) << c.name;
}

TEST(Classify, WireTexts) {
    EXPECT_EQ(wire_text(EntryKind::dir), "dir");
    EXPECT_EQ(wire_text(EntryKind::video), "video");
    EXPECT_EQ(wire_text(EntryKind::other), "other");
}

}  // namespace
}  // namespace vimo::protocol
