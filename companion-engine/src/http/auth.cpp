#include "http/auth.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/header_value.hpp"
#include "http/lockout.hpp"
#include "lib/text.hpp"

namespace vimo::engine::http {
namespace {

// Folds A-Z to a-z without a data-dependent branch.
unsigned fold(unsigned char c) {
    const unsigned is_upper = static_cast<unsigned>(c - 'A') < 26u;
    return c | (is_upper << 5);
}

}  // namespace

bool authorization_matches(const std::string* header_value, std::string_view token) {
    if (header_value == nullptr || !is_visible_ascii_or_tab(*header_value)) return false;
    std::string_view presented = *header_value;
    if (presented.starts_with("Bearer ")) presented.remove_prefix(7);
    presented = trim_ascii(presented);
    // The length is no secret (every token has six characters); the bytes
    // are compared all the way through so timing tells nothing about them.
    if (presented.size() != token.size()) return false;
    unsigned diff = 0;
    for (std::size_t i = 0; i < token.size(); ++i) {
        diff |= fold(static_cast<unsigned char>(presented[i])) ^
                fold(static_cast<unsigned char>(token[i]));
    }
    return diff == 0;
}

boost::asio::awaitable<Response> auth(AppState& state, const boost::asio::ip::tcp::endpoint& peer,
                                      const Request& request, const RouterOptions& options,
                                      std::function<boost::asio::awaitable<Response>()> next) {
    const auto ip = peer.address();
    const Instant now = options.now();
    if (is_locked(state, ip, now)) {
        co_return Response::text(429, "too many attempts");
    }
    if (authorization_matches(request.header("authorization"), state.token())) {
        record_success(state, ip);
        co_return co_await next();
    }
    record_failure(state, ip, now);
    // Only this request waits; the timer suspends it without holding a thread.
    boost::asio::steady_timer delay(co_await boost::asio::this_coro::executor, options.failure_delay);
    co_await delay.async_wait(boost::asio::use_awaitable);
    co_return Response::text(401, "unauthorized");
}

}  // namespace vimo::engine::http
