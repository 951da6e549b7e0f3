/*
 * Tests the per-address lockout. The tenth failure within 60 s of a window's first failure locks
 * the address for 30 s, and record_success drops the address's record. Addresses are keyed
 * exactly, and the failure map is purged of old records once it reaches 4096 entries. Every call
 * takes the time explicitly, so the tests step a fake clock from t0.
 */
#include "http/lockout.hpp"

#include <gtest/gtest.h>

namespace vimo::engine::http {
namespace {

using std::chrono::seconds;
namespace ip = boost::asio::ip;

class Lockout : public ::testing::Test {
protected:
    std::shared_ptr<AppState> state = AppState::create(*CompanionConfig::create(8770, "ABCDEF", "pc", {}));
    ip::address a = ip::make_address("10.0.0.7");
    Instant t0 = Instant() + std::chrono::hours(1);

    void fail_at(std::initializer_list<int> secs) {
        for (int s : secs) record_failure(*state, a, t0 + seconds(s));
    }
};

TEST_F(Lockout, TenFailuresInAWindowLockForThirtySeconds) {
    fail_at({0, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(is_locked(*state, a, t0 + seconds(9)));
    fail_at({9});
    // The lock starts at the tenth failure, at 9 s, and holds through 38 s.
    EXPECT_TRUE(is_locked(*state, a, t0 + seconds(9)));
    EXPECT_TRUE(is_locked(*state, a, t0 + seconds(38)));
    EXPECT_FALSE(is_locked(*state, a, t0 + seconds(39)));  // 30 s after the tenth
    EXPECT_FALSE(is_locked(*state, ip::make_address("10.0.0.8"), t0 + seconds(10)));
}

TEST_F(Lockout, WindowBoundaries) {
    const struct {
        const char* what;
        std::vector<int> at;
        bool locked_after_last;
    } cases[] = {
        {"tenth 61 s after the first opens a new window", {0, 1, 2, 3, 4, 5, 6, 7, 8, 61}, false},
        {"a failure exactly 60 s after the start still counts", {0, 1, 2, 3, 4, 5, 6, 7, 8, 60}, true},
        {"window restarted: nine more needed", {0, 1, 2, 3, 4, 5, 6, 7, 8, 61, 62, 63, 64, 65, 66, 67, 68, 69}, false},
        {"window restarted: ten in the new window lock", {0, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}, true},
    };
    for (const auto& c : cases) {
        // Records are cleared so each case starts with no earlier failures.
        state->failures.clear();
        for (int s : c.at) record_failure(*state, a, t0 + seconds(s));
        EXPECT_EQ(is_locked(*state, a, t0 + seconds(c.at.back())), c.locked_after_last) << c.what;
    }
}

TEST_F(Lockout, AfterALockTenMoreFailuresAreNeeded) {
    // Ten failures at the same instant lock the address from t0 until t0 + 30 s.
    fail_at({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(is_locked(*state, a, t0));
    // Failures while locked are counted in the window that began at the lock.
    fail_at({31, 32, 33, 34, 35, 36, 37, 38, 39});
    EXPECT_FALSE(is_locked(*state, a, t0 + seconds(39)));
    // The failure at 40 s is the tenth since the lock, still within 60 s of t0, so the address
    // locks again.
    fail_at({40});
    EXPECT_TRUE(is_locked(*state, a, t0 + seconds(40)));
}

TEST_F(Lockout, SuccessForgetsEarlierFailures) {
    fail_at({0, 1, 2, 3, 4, 5, 6, 7, 8});
    record_success(*state, a);
    EXPECT_TRUE(state->failures.empty());
    fail_at({9, 10, 11, 12, 13, 14, 15, 16, 17});
    EXPECT_FALSE(is_locked(*state, a, t0 + seconds(17)));
}

TEST_F(Lockout, IPv4AndIPv6AreDifferentKeys) {
    for (int i = 0; i < 10; ++i) record_failure(*state, a, t0);
    EXPECT_TRUE(is_locked(*state, a, t0));
    // The IPv4-mapped IPv6 form of the same address is a separate key and stays unlocked.
    EXPECT_FALSE(is_locked(*state, ip::make_address("::ffff:10.0.0.7"), t0));
}

TEST_F(Lockout, PurgeAtThresholdKeepsLockedAndFreshRecords) {
    // 4095 stale records, one locked, one fresh: the next failure purges.
    for (unsigned i = 0; i < 4094; ++i) {
        record_failure(*state, ip::address_v4(0x0A010000u + i), t0);
    }
    const ip::address locked = ip::make_address("10.9.9.9");
    for (int i = 0; i < 10; ++i) record_failure(*state, locked, t0 + seconds(50));
    const ip::address fresh = ip::make_address("10.9.9.8");
    record_failure(*state, fresh, t0 + seconds(70));
    // 4094 single failures plus the locked and the fresh address fill the map to the purge
    // threshold.
    ASSERT_EQ(state->failures.size(), 4096u);

    // At t0 + 75 s the single failures from t0 are 75 s old and are dropped. The lock from t0 + 50
    // s still runs, and the record from t0 + 70 s is recent.
    record_failure(*state, a, t0 + seconds(75));
    EXPECT_EQ(state->failures.size(), 3u);  // locked, fresh and the new one
    EXPECT_TRUE(is_locked(*state, locked, t0 + seconds(75)));
    EXPECT_EQ(state->failures.at(fresh).count, 1u);
}

}  // namespace
}  // namespace vimo::engine::http
