/*
 * Tests Router by running requests to completion. /vimo/v1/info is public and shows the current
 * name, while the other paths need the token. Unknown paths get 404 and unsupported methods get
 * 405, HEAD is answered like GET, failed token checks feed the lockout, and locked clients get
 * 429. The fixture injects a steerable clock and no failure delay. The last test uses a real delay
 * on one io_context thread to show the wait does not block other requests.
 */
#include "http/router.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "support/run_router.hpp"
#include "support/temp_dir.hpp"

namespace vimo::engine::http {
namespace {

using test::body_text;
using test::make_request;
using test::run_request;

class RouterTest : public ::testing::Test {
protected:
    test::TempDir dir;
    Instant now = Instant() + std::chrono::hours(1);
    std::shared_ptr<AppState> state;
    std::unique_ptr<Router> router;

    void SetUp() override {
        dir.mkdir("movies");
        dir.mkdir("shows");
        auto cfg = CompanionConfig::create(
            8770, "K7M2QX", "Den \"PC\"",
            {{"Movies", dir / "movies"}, {"TV \xE2\x80\x93 Shows", dir / "shows"}});
        ASSERT_TRUE(cfg.ok());
        state = AppState::create(std::move(*cfg));
        RouterOptions opts;
        // The router reads time only through this hook, so tests move past a lock by advancing
        // now.
        opts.now = [this] { return now; };
        // With no delay, failing requests in the table cases return at once.
        opts.failure_delay = std::chrono::milliseconds(0);
        router = std::make_unique<Router>(state, opts);
    }

    // By default a request carries the bare token, uses GET and comes from one fixed client
    // address.
    Response get(std::string target, std::vector<Header> headers = {{"authorization", "K7M2QX"}},
                 std::string method = "GET", std::string ip = "192.168.1.50") {
        return run_request(*router, make_request(std::move(method), std::move(target), std::move(headers), ip));
    }
};

TEST_F(RouterTest, InfoNeedsNoTokenAndCarriesTheCurrentName) {
    Response r = get("/vimo/v1/info", {});
    EXPECT_EQ(r.status, 200u);
    ASSERT_NE(r.header("content-type"), nullptr);
    EXPECT_EQ(*r.header("content-type"), "application/json");
    // The quotes in the name are escaped in the JSON.
    EXPECT_EQ(body_text(r),
              R"({"app":"vimo-companion","version":"0.1.0","name":"Den \"PC\"","platform":"linux","protocol_version":2})");
    set_name(*state, "Attic");
    EXPECT_NE(body_text(get("/vimo/v1/info", {})).find(R"("name":"Attic")"), std::string::npos);
    // Info checks no token, so it records no failure.
    EXPECT_TRUE(state->failures.empty());
}

TEST_F(RouterTest, SharesInIdOrder) {
    Response r = get("/vimo/v1/shares");
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(body_text(r),
              "{\"shares\":[{\"id\":\"movies\",\"name\":\"Movies\"},"
              "{\"id\":\"tv-shows\",\"name\":\"TV \xE2\x80\x93 Shows\"}]}");
    // Replacing the shares at runtime shows up in the very next listing.
    set_shares(*state, {});
    EXPECT_EQ(body_text(get("/vimo/v1/shares")), R"({"shares":[]})");
}

TEST_F(RouterTest, RoutingTable) {
    const struct {
        const char* what;
        std::string method;
        std::string target;
        bool with_token;
        unsigned status;
        std::string body;
        bool counts_failure;
    } cases[] = {
        {"unknown path, no token", "GET", "/vimo/v1/nope", false, 404, "", false},
        {"trailing slash is another path", "GET", "/vimo/v1/shares/", false, 404, "", false},
        {"prefix is another path", "GET", "/vimo/v1", false, 404, "", false},
        {"case matters", "GET", "/VIMO/v1/info", false, 404, "", false},
        {"encoded path is not decoded", "GET", "/vimo/v1/%69nfo", false, 404, "", false},
        {"POST protected without token", "POST", "/vimo/v1/shares", false, 401, "unauthorized", true},
        {"POST protected with token", "POST", "/vimo/v1/shares", true, 405, "", false},
        {"DELETE info", "DELETE", "/vimo/v1/info", false, 405, "", false},
        {"lower-case method is not GET", "get", "/vimo/v1/info", false, 405, "", false},
        {"GET protected without token", "GET", "/vimo/v1/list?share=movies", false, 401, "unauthorized", true},
        {"query on info is ignored", "GET", "/vimo/v1/info?x=%zz", false, 200, "", false},
    };
    // The cases show the order of checks. The path is matched first, so unknown paths give 404
    // without a token and count nothing. On protected paths the token is checked before the
    // method, so POST without a token is 401 and counts a failure, while with the token it is 405.
    for (const auto& c : cases) {
        state->failures.clear();
        std::vector<Header> headers;
        if (c.with_token) headers.push_back({"authorization", "Bearer K7M2QX"});
        Response r = get(c.target, headers, c.method);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Bodies are compared only on errors, since a 200 answer carries JSON that the table does
        // not spell out.
        if (c.status != 200) EXPECT_EQ(body_text(r), c.body) << c.what;
        if (c.status == 405) {
            // Every 405 answer names the accepted methods.
            ASSERT_NE(r.header("allow"), nullptr) << c.what;
            EXPECT_EQ(*r.header("allow"), "GET,HEAD") << c.what;
        }
        EXPECT_EQ(!state->failures.empty(), c.counts_failure) << c.what;
    }
}

TEST_F(RouterTest, HeadGetsTheGetAnswer) {
    Response get_r = get("/vimo/v1/shares");
    Response head_r = get("/vimo/v1/shares", {{"authorization", "K7M2QX"}}, "HEAD");
    EXPECT_EQ(head_r.status, get_r.status);
    EXPECT_EQ(body_text(head_r), body_text(get_r));  // the front end drops it
}

TEST_F(RouterTest, LockedClientGets429ButStillInfo) {
    // Ten wrong tokens from the default address lock it.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(get("/vimo/v1/shares", {{"authorization", "WRONG1"}}).status, 401u);
    // Even the correct token is refused while the lock holds.
    EXPECT_EQ(get("/vimo/v1/shares").status, 429u);
    EXPECT_EQ(body_text(get("/vimo/v1/shares")), "too many attempts");
    // Info stays reachable for a locked address.
    EXPECT_EQ(get("/vimo/v1/info", {}).status, 200u);
    EXPECT_EQ(get("/vimo/v1/shares", {}, "GET", "192.168.1.51").status, 401u);  // others unaffected

    now += std::chrono::seconds(29);
    EXPECT_EQ(get("/vimo/v1/shares").status, 429u);
    // At exactly 30 s the lock has run out. The correct token then succeeds and removes the
    // address's failure record.
    now += std::chrono::seconds(1);
    EXPECT_EQ(get("/vimo/v1/shares").status, 200u);
    EXPECT_FALSE(state->failures.contains(boost::asio::ip::make_address("192.168.1.50")));
}

TEST_F(RouterTest, ErrorAnswersArePlainText) {
    // No header gives 401, and the error body is sent as UTF-8 plain text.
    Response r = get("/vimo/v1/shares", {});
    EXPECT_EQ(r.status, 401u);
    ASSERT_NE(r.header("content-type"), nullptr);
    EXPECT_EQ(*r.header("content-type"), "text/plain; charset=utf-8");
}

TEST(RouterDelay, FailedCheckWaitsWithoutBlockingOthers) {
    auto state = AppState::create(*CompanionConfig::create(8770, "K7M2QX", "pc", {}));
    RouterOptions opts;
    opts.failure_delay = std::chrono::milliseconds(250);
    Router router(state, opts);

    // One thread: if the failing request blocked it, info could not finish first.
    boost::asio::io_context ioc;
    // Records the order in which the two requests finish.
    std::vector<std::string> order;
    const auto start = std::chrono::steady_clock::now();
    auto failing = boost::asio::co_spawn(
        ioc,
        [&]() -> boost::asio::awaitable<void> {
            Response r = co_await router.handle(test::make_request("GET", "/vimo/v1/shares"));
            EXPECT_EQ(r.status, 401u);
            order.push_back("failed");
        },
        boost::asio::use_future);
    auto info = boost::asio::co_spawn(
        ioc,
        [&]() -> boost::asio::awaitable<void> {
            Response r = co_await router.handle(test::make_request("GET", "/vimo/v1/info"));
            EXPECT_EQ(r.status, 200u);
            order.push_back("info");
        },
        boost::asio::use_future);
    // run returns once both coroutines have finished. Calling get on each future rethrows anything
    // the coroutine threw.
    ioc.run();
    failing.get();
    info.get();
    // The failing request still waited out the full delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // Info finished first although it was spawned second, so the delay yields the thread instead
    // of blocking it.
    EXPECT_EQ(order, (std::vector<std::string>{"info", "failed"}));
}

}  // namespace
}  // namespace vimo::engine::http
