// companion-serve: the share server without the desktop window.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "config/app_state.hpp"
#include "lib/serve.hpp"
#include "net/lan_ip.hpp"
#include "options.hpp"
#include "settings/config_dir.hpp"
#include "tls/tls.hpp"
#include "vimo/protocol/pairing.hpp"
#include "vimo/protocol/records.hpp"

namespace {

namespace asio = boost::asio;
using namespace vimo;

// Prints to standard error with the program prefix and returns exit status 1, so callers can
// return the result directly.
int fail(const std::string& message) {
    std::cerr << "companion-serve: " << message << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up must not kill the server
    // argv[0] is skipped because the parser takes only the arguments.
    auto parsed = serve::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (auto* err = std::get_if<serve::UsageError>(&parsed)) {
        return fail(err->message + " (see --help)");
    }
    serve::Options opts = std::get<serve::Options>(std::move(parsed));
    if (opts.help) {
        std::cout << serve::kUsage;
        return 0;
    }

    // Without --config-dir, the TLS identity lives in the desktop app's configuration folder.
    const std::filesystem::path dir = opts.config_dir.value_or(app::app_config_dir());
    auto tls = engine::load_or_create(dir / "companion-cert.pem", dir / "companion-key.pem");
    if (!tls) return fail(tls.error().chain());

    auto config = engine::CompanionConfig::create(opts.port, opts.token, opts.name, opts.shares);
    if (!config) return fail(config.error().message());

    // The link takes the token and name from config, not from opts, so it carries whatever values
    // creation settled on.
    protocol::PairingInfo pairing{engine::detect_lan_ip(), opts.port, config->token, config->name,
                                  tls->fingerprint, protocol::kProtocolVersion};
    auto state = engine::AppState::create(std::move(*config));

    // One single-threaded event loop per core; connections are spread over
    // them, so a connection's work never hops between threads.
    const unsigned n_loops = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Each io_context gets concurrency hint 1, matching the single thread that runs it.
    for (unsigned i = 0; i < n_loops; ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    // The first loop runs on the main thread and also hosts the signal wait and the serve
    // coroutine.
    asio::io_context& ioc = *loops.front();
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
    // Work guards keep idle loops from leaving run(); the loops end only through the stop() calls
    // in the completion handler.
    for (auto& loop : loops) keep_running.push_back(asio::make_work_guard(*loop));
    // Four extra threads are handed to serve for blocking work, away from the connection loops.
    asio::thread_pool blocking(4);
    auto shutdown = std::make_shared<engine::ShutdownSignal>();

    asio::signal_set signals(ioc, SIGINT, SIGTERM);
    // A cancelled wait arrives with ec set, so it does not fire shutdown.
    signals.async_wait([shutdown](const boost::system::error_code& ec, int) {
        if (!ec) shutdown->fire();
    });

    engine::ServeOptions serve_opts;
    serve_opts.blocking = blocking.get_executor();
    for (auto& loop : loops) serve_opts.connection_executors.push_back(loop->get_executor());
    serve_opts.on_listening = [&pairing](const asio::ip::tcp::endpoint& local) {
        std::cout << "pairing: " << pairing.to_uri() << '\n'
                  << "listening on 0.0.0.0:" << local.port() << std::endl;
    };

    int exit_code = 0;
    // Runs when serve finishes. An escaped exception is turned into an error result, and a failure
    // sets exit code 1 and prints the message. Every loop is then stopped so all run() calls
    // return.
    asio::co_spawn(ioc, engine::serve(state, tls->cert_pem, tls->key_pem, shutdown, std::move(serve_opts)),
                   [&](std::exception_ptr ep, engine::Result<void> result) {
                       // Cancelling the pending wait means a signal arriving after serve ends no
                       // longer fires shutdown.
                       signals.cancel();
                       if (ep) {
                           try {
                               std::rethrow_exception(ep);
                           } catch (const std::exception& e) {
                               result = engine::Error(e.what());
                           }
                       }
                       if (!result) exit_code = fail(result.error().message());
                       // Connections cut by the shutdown may still be unwinding: end here.
                       for (auto& loop : loops) loop->stop();
                   });

    std::vector<std::thread> threads;
    // Loop 0 runs on this thread, so only loops 1 to n_loops-1 get new threads.
    for (unsigned i = 1; i < n_loops; ++i) threads.emplace_back([&loops, i] { loops[i]->run(); });
    ioc.run();
    // Loop threads are joined before the blocking pool is stopped and joined.
    for (auto& t : threads) t.join();
    blocking.stop();
    blocking.join();
    return exit_code;
}
