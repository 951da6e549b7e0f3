#include "shares/sort_key.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vimo::engine {
namespace {

using protocol::Entry;
using protocol::EntryKind;

std::string lower(std::string_view name) {
    LowerCaser caser;
    std::string out = "<";  // appends, never overwrites
    caser.append(out, name);
    return out.substr(1);
}

TEST(LowerCaser, UsesTheFullUnicodeMapping) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Movie 2 [HD].MKV", "movie 2 [hd].mkv"},
        {"ÉCOLE Ñandú", "école ñandú"},
        {"İstanbul", "i\xCC\x87stanbul"},      // U+0130 becomes i + combining dot above
        {"ΟΔΟΣ", "οδος"},                       // final sigma
        {"ΣΑΣ ΣΑΣ", "σας σας"},                 // final only at the end of a word
        {"ΑΣ.mkv", "ασ.mkv"},                   // a letter follows past the dot
        {"Σ", "σ"},                             // alone it is not final
        {"ǅ Ⅻ Ａ", "ǆ ⅻ ａ"},                   // title case, number forms, full width
        {"DŽ\xEF\xBF\xBD", "dž\xEF\xBF\xBD"},   // U+FFFD is left alone
        {"ß日本", "ß日本"},
    };
    for (const auto& [name, want] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lower(name), want);
    }
}

std::vector<Entry> entries(std::initializer_list<std::pair<const char*, EntryKind>> list) {
    std::vector<Entry> out;
    std::uint64_t n = 0;
    for (const auto& [name, kind] : list) out.push_back({name, kind, ++n, 0});
    return out;
}

std::vector<std::string> names(const std::vector<Entry>& list) {
    std::vector<std::string> out;
    for (const Entry& e : list) out.push_back(e.name);
    return out;
}

TEST(SortEntries, DirectoriesFirstThenLowerCasedBytes) {
    constexpr auto dir = EntryKind::dir, video = EntryKind::video, other = EntryKind::other;
    auto list = entries({
        {"zeta.txt", other}, {"Zeta", dir}, {"alpha.mkv", video}, {"Beta", dir},
        {"beta.txt", other}, {"éclair", other}, {"Zebra", other}, {"abc", other},
        {"AB", other}, {"Émile", dir}, {"apple", dir},
    });
    sort_entries(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{
                               "apple", "Beta", "Zeta", "Émile",  // directories
                               "AB", "abc", "alpha.mkv", "beta.txt", "Zebra", "zeta.txt", "éclair",
                           }));
}

TEST(SortEntries, ContextDependentMappingsDecideTheOrder) {
    constexpr auto other = EntryKind::other;
    // Simple one-to-one mapping would tie "İx" with "ix" and "ΑΣ" with "ασ".
    auto list = entries({{"ασ", other}, {"İx", other}, {"iz", other}, {"αςβ", other},
                         {"ix", other}, {"ΑΣ", other}, {"Iy", other}});
    sort_entries(list);
    EXPECT_EQ(names(list), (std::vector<std::string>{"ix", "Iy", "iz", "İx", "ΑΣ", "αςβ", "ασ"}));
}

TEST(SortEntries, EqualKeysKeepTheirOrderAndFields) {
    // Enough entries that an unstable sort would show; size numbers the input.
    const char* spellings[] = {"ΟΔΟΣ", "b", "οδος", "A", "B", "Οδος", "a"};
    std::vector<Entry> list;
    for (std::uint64_t i = 0; i < 200; ++i) {
        list.push_back({spellings[(i * 5 + i / 7) % 7], EntryKind::other, i, 0});
    }
    sort_entries(list);
    ASSERT_EQ(list.size(), 200u);
    auto key = [](const Entry& e) { return lower(e.name); };
    for (std::size_t i = 1; i < list.size(); ++i) {
        const auto prev = key(list[i - 1]), cur = key(list[i]);
        ASSERT_LE(prev, cur) << i;
        if (prev == cur) {
            EXPECT_LT(list[i - 1].size, list[i].size) << i;
        }
    }
    EXPECT_EQ(key(list.front()), "a");
    EXPECT_EQ(key(list.back()), "οδος");
}

TEST(SortEntries, EmptyList) {
    std::vector<Entry> list;
    sort_entries(list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace vimo::engine
