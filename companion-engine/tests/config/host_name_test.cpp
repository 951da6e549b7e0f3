/*
 * Runs default_host_name against a table of COMPUTERNAME and HOSTNAME settings. Each variable is
 * set or removed through a scoped guard that puts back the previous value at the end of each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "config/companion_config.hpp"

namespace vimo::engine {
namespace {

// Sets or unsets an environment variable for the scope, restoring it after.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before any change, because setenv and unsetenv may reuse the
        // storage getenv pointed into.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores the exact earlier state: the saved value if there was one, otherwise the variable
    // is removed.
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultHostName, Table) {
    const struct {
        std::optional<std::string> computername;
        std::optional<std::string> hostname;
        std::string expected;
    } cases[] = {
        {"DESKTOP-1", "ignored", "DESKTOP-1"},
        {std::nullopt, "living-room", "living-room"},
        {std::nullopt, "  spaced  ", "  spaced  "},  // returned untrimmed
        {std::nullopt, " \t ", "vimo companion"},
        {std::nullopt, "", "vimo companion"},
        {std::nullopt, std::nullopt, "vimo companion"},
        {"   ", "living-room", "vimo companion"},  // set but blank: HOSTNAME not consulted
        {"bad\xFF", "living-room", "living-room"},  // not valid Unicode counts as unset
        {std::nullopt, "\xE3\x80\x80", "vimo companion"},  // ideographic space is blank
        {"\xC3\x89tude", std::nullopt, "\xC3\x89tude"},
    };
    for (const auto& c : cases) {
        // b is destroyed before a, so HOSTNAME is restored first at the end of each iteration. The
        // two guards touch different names, so the order does not affect the result.
        EnvVar a("COMPUTERNAME", c.computername);
        EnvVar b("HOSTNAME", c.hostname);
        EXPECT_EQ(default_host_name(), c.expected)
            << c.computername.value_or("<unset>") << " / " << c.hostname.value_or("<unset>");
    }
}

}  // namespace
}  // namespace vimo::engine
