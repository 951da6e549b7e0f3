/*
 * Tests normalize_rel and list_dir against real folders that ShareFixture builds in a temporary
 * share named movies. list_dir takes the share root and a relative path and returns either a
 * ListResponse or a ShareError. The tests pin down its order (folders first, then by full
 * lower-case name) and its omission of dot-names from listings. They also cover symbolic links
 * listed as plain entries, sized by their target text; size and time rules; and which paths are
 * refused as not_found or not_allowed.
 */
#include "shares/list_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shares/share_fixture.hpp"

namespace vimo::engine {
namespace {

using protocol::Entry;
using protocol::EntryKind;

TEST(NormalizeRel, DropsEmptyAndDotSegments) {
    // Empty and single-dot segments disappear, and leading and trailing slashes go with them.
    // Everything else stays as written, including .., ... and spaces inside a segment.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"/", ""},
        {".", ""},
        {"./", ""},
        {"//././/", ""},
        {"Movies", "Movies"},
        {"Movies//2024/", "Movies/2024"},
        {"/./Movies/./2024/.", "Movies/2024"},
        {"a/../b", "a/../b"},  // only text; refusing ".." is resolve's job
        {"a/.../ b /.x", "a/.../ b /.x"},
    };
    for (const auto& [rel, want] : cases) {
        SCOPED_TRACE(rel);
        EXPECT_EQ(normalize_rel(rel), want);
    }
}

std::vector<std::string> names(const protocol::ListResponse& r) {
    std::vector<std::string> out;
    for (const Entry& e : r.entries) out.push_back(e.name);
    return out;
}

// The returned pointer points into r.entries, so it is valid only while r lives.
const Entry* find(const protocol::ListResponse& r, std::string_view name) {
    for (const Entry& e : r.entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

class ListDirTest : public test::ShareFixture {};

TEST_F(ListDirTest, DirectoriesFirstThenByName) {
    dir("Zeta");
    file("alpha.mkv", "12345");
    dir("Beta");
    file("beta.txt", "abc");
    const auto r = list_dir(root(), "");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->share, "movies");
    EXPECT_EQ(r->path, "");
    // Folders come first, then everything else by name ignoring case, so Zeta comes before
    // alpha.mkv. Folders report size 0, and kind comes from the extension, so .mkv is video and
    // .txt is other.
    ASSERT_EQ(names(*r), (std::vector<std::string>{"Beta", "Zeta", "alpha.mkv", "beta.txt"}));
    const EntryKind kinds[] = {EntryKind::dir, EntryKind::dir, EntryKind::video, EntryKind::other};
    const std::uint64_t sizes[] = {0, 0, 5, 3};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r->entries[i].kind, kinds[i]) << i;
        EXPECT_EQ(r->entries[i].size, sizes[i]) << i;
    }
}

TEST_F(ListDirTest, UnicodeNamesOrderByFullLowerCase) {
    for (const char* name : {"ασ", "İx", "iz", "αςβ", "ix", "ΑΣ", "Iy", "éclair", "Zebra"}) file(name);
    const auto r = list_dir(root(), "");
    ASSERT_TRUE(r.ok());
    // Names compare by their full lower-case form. İ lowers to i followed by a combining dot, so
    // İx sorts after iz. Zebra comes before éclair and the Greek names because ASCII code points
    // are lower.
    EXPECT_EQ(names(*r), (std::vector<std::string>{"ix", "Iy", "iz", "İx", "Zebra", "éclair", "ΑΣ",
                                                   "αςβ", "ασ"}));
}

TEST_F(ListDirTest, PathIsNormalisedAndRootFormsAgree) {
    file("Movies/2024/clip.mp4");
    // Every spelling of the root normalizes to the same empty path.
    for (const char* rel : {"", "/", "./", "//."}) {
        SCOPED_TRACE(rel);
        const auto r = list_dir(root(), rel);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->path, "");
        EXPECT_EQ(names(*r), std::vector<std::string>{"Movies"});
    }
    const auto sub = list_dir(root(), "Movies//2024/");
    ASSERT_TRUE(sub.ok());
    EXPECT_EQ(sub->path, "Movies/2024");
    EXPECT_EQ(names(*sub), std::vector<std::string>{"clip.mp4"});
}

TEST_F(ListDirTest, HiddenEntriesAreLeftOutButReachableByPath) {
    file(".DS_Store", "x");
    file(".hidden/secret.mkv", "s");
    file("visible.mkv");
    const auto r = list_dir(root(), "");
    ASSERT_TRUE(r.ok());
    // Dot-names are left out of the listing. A dot-named folder can still be listed by asking for
    // its path directly.
    EXPECT_EQ(names(*r), std::vector<std::string>{"visible.mkv"});

    const auto hidden = list_dir(root(), ".hidden");
    ASSERT_TRUE(hidden.ok());
    EXPECT_EQ(hidden->path, ".hidden");
    EXPECT_EQ(names(*hidden), std::vector<std::string>{"secret.mkv"});
}

TEST_F(ListDirTest, SymbolicLinksAreNeverDirectories) {
    tmp_.write("Outside/o.mkv", std::string(1000, 'o'));
    file("real/inner.txt");
    link(outside("Outside").string(), "escape");  // folder outside
    link("../Outside/o.mkv", "film.mkv");         // file outside, named like a video
    link("real", "shortcut");                     // folder inside
    set_mtime(in_share("escape"), 1'500'000'000);

    const auto r = list_dir(root(), "");
    ASSERT_TRUE(r.ok());
    // Links are never counted as folders, even one pointing to a folder inside the share, so real
    // alone sorts first and the three links follow by name.
    EXPECT_EQ(names(*r), (std::vector<std::string>{"real", "escape", "film.mkv", "shortcut"}));

    // Kind by the link's own name, size and time of the link itself.
    const Entry* escape = find(*r, "escape");
    ASSERT_NE(escape, nullptr);
    EXPECT_EQ(escape->kind, EntryKind::other);
    // A link's size is the length of its target text, which is what lstat reports for a symbolic
    // link, and its mtime is the link's own time.
    EXPECT_EQ(escape->size, outside("Outside").string().size());
    EXPECT_EQ(escape->mtime, 1'500'000'000u);
    const Entry* film = find(*r, "film.mkv");
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->kind, EntryKind::video);
    EXPECT_EQ(film->size, std::string("../Outside/o.mkv").size());
    EXPECT_EQ(find(*r, "shortcut")->kind, EntryKind::other);

    // Through the links: outside is refused, inside lists the target.
    for (const char* rel : {"escape", "escape/", "film.mkv"}) {
        const auto through = list_dir(root(), rel);
        ASSERT_FALSE(through.ok()) << rel;
        EXPECT_EQ(through.error(), ShareError::not_allowed) << rel;
    }
    const auto inside = list_dir(root(), "shortcut");
    ASSERT_TRUE(inside.ok());
    EXPECT_EQ(inside->path, "shortcut");
    EXPECT_EQ(names(*inside), std::vector<std::string>{"inner.txt"});
}

TEST_F(ListDirTest, NamesThatAreNotUtf8GetReplacementCharacters) {
    file("bad\xff\xfe.mkv", "v");
    file("ok-\xC3\xA9.mkv", "v");
    const auto r = list_dir(root(), "");
    ASSERT_TRUE(r.ok());
    // Each invalid byte becomes one replacement character, so two bad bytes give two. The entry
    // keeps its video kind and real size.
    ASSERT_EQ(names(*r), (std::vector<std::string>{"bad\xEF\xBF\xBD\xEF\xBF\xBD.mkv", "ok-\xC3\xA9.mkv"}));
    EXPECT_EQ(r->entries[0].kind, EntryKind::video);
    EXPECT_EQ(r->entries[0].size, 1u);
}

TEST_F(ListDirTest, SizesAndTimes) {
    const auto big = file("big.bin");
    std::filesystem::resize_file(big, 5'000'000'000);  // sparse, past 32 bits
    set_mtime(big, 1'700'000'000, 999'999'999);        // fraction dropped
    const auto old = file("old.txt", "12");
    set_mtime(old, -86'400);                           // before 1970
    const auto folder = dir("folder");
    file("folder/content.bin", std::string(4096 * 3, 'x'));
    set_mtime(folder, 1'600'000'000);
    file("empty.txt");

    const auto r = list_dir(root(), "");
    ASSERT_TRUE(r.ok());
    struct Want {
        const char* name;
        std::uint64_t size;
        std::uint64_t mtime;
    };
    // The 5,000,000,000-byte sparse file keeps its full 64-bit size, and its nanoseconds are
    // dropped. A time before 1970 is reported as 0, and a folder reports size 0 whatever it
    // contains.
    for (const Want& w : {Want{"big.bin", 5'000'000'000, 1'700'000'000}, Want{"old.txt", 2, 0},
                          Want{"folder", 0, 1'600'000'000}}) {
        SCOPED_TRACE(w.name);
        const Entry* e = find(*r, w.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->size, w.size);
        EXPECT_EQ(e->mtime, w.mtime);
    }
    const Entry* empty = find(*r, "empty.txt");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    // No time was set for empty.txt, so it carries its creation time, which must be later than the
    // fixed times above.
    EXPECT_GT(empty->mtime, 1'600'000'000u);  // now-ish
}

TEST_F(ListDirTest, EmptyFolderHasNoEntries) {
    dir("empty");
    const auto r = list_dir(root(), "empty");
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->entries.empty());
    // An empty folder still serializes its share and path, with an empty entries array.
    EXPECT_EQ(r->to_json(), R"({"share":"movies","path":"empty","entries":[]})");
}

TEST_F(ListDirTest, RefusesWhatIsNotAFolderInTheShare) {
    file("clip.mkv", "v");
    link("clip.mkv", "clip-link");
    tmp_.write("Movies2/y.mkv", "y");
    link("../Movies2", "sibling");
    // Anything that is not a folder, including a link to a file and a file with a trailing slash,
    // is not_found. A path containing .. is not_allowed even when its segments do not exist, as is
    // a link to a sibling folder outside the share.
    const std::pair<const char*, ShareError> cases[] = {
        {"clip.mkv", ShareError::not_found},
        {"clip-link", ShareError::not_found},
        {"missing", ShareError::not_found},
        {"clip.mkv/", ShareError::not_found},
        {"..", ShareError::not_allowed},
        {"a/../b", ShareError::not_allowed},
        {"sibling", ShareError::not_allowed},
    };
    for (const auto& [rel, want] : cases) {
        SCOPED_TRACE(rel);
        const auto r = list_dir(root(), rel);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), want);
    }
}

TEST_F(ListDirTest, UnreadableFolderIsNotFound) {
    // Root bypasses permission bits, so chmod 0 would not make the folder unreadable and the test
    // cannot run.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    const auto locked = dir("locked");
    file("locked/a.mkv");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const auto r = list_dir(root(), "locked");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), ShareError::not_found);
}

TEST_F(ListDirTest, EntriesOfAnUnsearchableFolderAreListedWithoutMetadata) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    const auto folder = dir("names-only");
    file("names-only/clip.mkv", "12345");
    dir("names-only/sub");
    ASSERT_EQ(::chmod(folder.c_str(), 0444), 0);  // readable, not searchable
    const auto r = list_dir(root(), "names-only");
    ASSERT_TRUE(r.ok());
    // With read but not search permission the names can be listed but their metadata cannot be
    // fetched. sub still sorts first as a folder, and each entry reports 0 for size and mtime.
    ASSERT_EQ(names(*r), (std::vector<std::string>{"sub", "clip.mkv"}));
    for (const Entry& e : r->entries) {
        EXPECT_EQ(e.size, 0u) << e.name;
        EXPECT_EQ(e.mtime, 0u) << e.name;
    }
    // The file keeps its video kind, which comes from its name rather than its metadata.
    EXPECT_EQ(r->entries[1].kind, EntryKind::video);
}

}  // namespace
}  // namespace vimo::engine
