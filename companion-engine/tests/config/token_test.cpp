#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "config/companion_config.hpp"

namespace vimo::engine {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

TEST(GenerateToken, SixCharactersFromTheAlphabet) {
    for (int i = 0; i < 2000; ++i) {
        const std::string t = generate_token();
        ASSERT_EQ(t.size(), 6u);
        for (const char c : t) ASSERT_NE(kAlphabet.find(c), std::string_view::npos) << t;
    }
}

TEST(GenerateToken, EveryCharacterEquallyLikely) {
    // 60,000 tokens = 360,000 characters, 31 cells. With 30 degrees of
    // freedom the chi-square statistic exceeds 70 with probability ~4e-5;
    // a plain modulo of a random byte (8 cells favoured by 9/8) gives ~1500.
    std::array<long, 31> counts{};
    long total = 0;
    for (int i = 0; i < 60000; ++i) {
        for (const char c : generate_token()) {
            ++counts[kAlphabet.find(c)];
            ++total;
        }
    }
    const double expected = static_cast<double>(total) / 31.0;
    double chi2 = 0;
    for (long n : counts) chi2 += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chi2, 70.0);
}

TEST(GenerateToken, DrawsDiffer) {
    EXPECT_NE(generate_token(), generate_token());
}

}  // namespace
}  // namespace vimo::engine
