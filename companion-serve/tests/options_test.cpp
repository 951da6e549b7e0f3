/*
 * Checks that parse_options accepts both value forms and repeated shares, keeps defaults for an
 * empty command line, and refuses each malformed case.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace vimo::serve {
namespace {

TEST(ParseOptions, Accepted) {
    auto r = parse_options({"--config-dir", "/tmp/c", "--port=9000", "--token", "ABCDEF", "--name=My PC",
                            "--share", "Movies=/srv/movies", "--share=A=B=/x"});
    ASSERT_TRUE(std::holds_alternative<Options>(r));
    const Options& o = std::get<Options>(r);
    EXPECT_EQ(o.config_dir, std::filesystem::path("/tmp/c"));
    EXPECT_EQ(o.port, 9000);
    EXPECT_EQ(o.token, "ABCDEF");
    EXPECT_EQ(o.name, "My PC");
    ASSERT_EQ(o.shares.size(), 2u);
    EXPECT_EQ(o.shares[0].name, "Movies");
    EXPECT_EQ(o.shares[0].folder, "/srv/movies");
    EXPECT_EQ(o.shares[1].name, "A");  // the name ends at the first "="
    EXPECT_EQ(o.shares[1].folder, "B=/x");
}

TEST(ParseOptions, Defaults) {
    auto r = parse_options({});
    ASSERT_TRUE(std::holds_alternative<Options>(r));
    const Options& o = std::get<Options>(r);
    EXPECT_EQ(o.port, 8770);
    EXPECT_FALSE(o.token || o.name || o.config_dir || o.help);
}

TEST(ParseOptions, Refused) {
    // Each case fails for one reason: a port out of range, signed, with junk, empty or missing; an
    // unknown flag or bare word; a share without =; an empty config folder; or a value flag at the
    // end.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "0"},       {"--port", "65536"}, {"--port", "-1"},  {"--port", "80x"},
        {"--port", ""},        {"--port"},          {"--bogus"},       {"serve"},
        {"--share", "nopath"}, {"--config-dir="},   {"--token"},       {"--port", "+80"},
    };
    for (const auto& args : cases) {
        // Every case has at least one argument, so args[0] is always there to label a failure.
        EXPECT_TRUE(std::holds_alternative<UsageError>(parse_options(args))) << args[0];
    }
}

}  // namespace
}  // namespace vimo::serve
