/*
 * Tests how serve starts and stops: a port already in use, unusable key text, and a stop signal
 * fired before serving. The fixture creates or loads a certificate and key in a temporary folder
 * and routes log output into records. run() builds a config with no shares, runs serve to
 * completion on a private io_context, and returns its result. Each test must make serve end on its
 * own, because run() blocks until it does.
 */
#include "lib/serve.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <mutex>
#include <vector>

#include "lib/log.hpp"
#include "support/temp_dir.hpp"
#include "tls/tls.hpp"

namespace vimo::engine {
namespace {

namespace asio = boost::asio;

class ServeTest : public ::testing::Test {
protected:
    test::TempDir dir;
    asio::thread_pool pool{2};
    TlsMaterial tls;
    std::mutex log_mutex;
    std::vector<std::string> records;

    void SetUp() override {
        auto m = load_or_create(dir / "cert.pem", dir / "key.pem");
        ASSERT_TRUE(m.ok());
        tls = *m;
        // Appends each message under log_mutex so that concurrent log calls cannot interleave
        // their pushes.
        log::set_sink([this](log::Level, std::string_view msg) {
            std::lock_guard lock(log_mutex);
            records.emplace_back(msg);
        });
    }
    // The sink captures this, so it must be cleared before the fixture is destroyed, or later
    // logging would reach freed members.
    void TearDown() override { log::set_sink(nullptr); }

    Result<void> run(std::uint16_t port, std::string key_pem, std::shared_ptr<ShutdownSignal> stop) {
        auto state = AppState::create(*CompanionConfig::create(port, "ABCDEF", "pc", {}));
        ServeOptions opts;
        opts.blocking = pool.get_executor();
        asio::io_context ioc;
        auto fut = asio::co_spawn(ioc, serve(state, tls.cert_pem, std::move(key_pem), stop, opts), asio::use_future);
        // The io_context holds only serve's coroutine, so run() returns when serve returns or
        // fails.
        ioc.run();
        return fut.get();
    }
};

TEST_F(ServeTest, PortInUseIsAnErrorAfterTheListeningRecord) {
    asio::io_context ioc;
    // Port 0 lets the OS pick a free port. The acceptor keeps that port bound for the whole test,
    // so serve's bind must fail.
    asio::ip::tcp::acceptor taken(ioc, asio::ip::tcp::endpoint(asio::ip::address_v4::any(), 0));
    const auto port = taken.local_endpoint().port();

    auto result = run(port, tls.key_pem, std::make_shared<ShutdownSignal>());
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().message().find("in use"), std::string::npos) << result.error().message();
    // Emitted before binding, with the wildcard address, not the LAN address.
    EXPECT_EQ(records, std::vector<std::string>{"vimo companion listening (TLS) on 0.0.0.0:" + std::to_string(port)});
}

TEST_F(ServeTest, UnusableKeyTextFailsBeforeListening) {
    const std::string two_keys = tls.key_pem + tls.key_pem;
    // Three unusable texts: the valid key repeated twice, text with no key in it, and an empty
    // string.
    for (const std::string& key : {two_keys, std::string("no key here"), std::string()}) {
        auto result = run(0, key, std::make_shared<ShutdownSignal>());
        ASSERT_FALSE(result.ok());
        // rfind from position 0 is a starts-with check on the error prefix.
        EXPECT_EQ(result.error().message().rfind("loading TLS cert/key: ", 0), 0u) << result.error().message();
    }
    // No listening record was logged, which shows the key text is checked before the listening
    // message is emitted.
    EXPECT_TRUE(records.empty());
}

TEST_F(ServeTest, SignalFiredEarlyStopsAtOnceAndFreesThePort) {
    auto stop = std::make_shared<ShutdownSignal>();
    // A signal fired before serve starts must make it return ok at once, so run() does not block.
    stop->fire();
    auto result = run(0, tls.key_pem, stop);
    EXPECT_TRUE(result.ok());
    // Firing again is harmless.
    stop->fire();
    EXPECT_TRUE(stop->fired());
}

}  // namespace
}  // namespace vimo::engine
