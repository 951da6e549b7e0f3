/*
 * Routes each request by exact path through a fixed table, then by method, to its handler. handle
 * wraps dispatch so that any exception becomes a 500 answer. dispatch answers 404 for an unknown
 * path and builds the handler as a coroutine lambda. Unprotected routes await it directly;
 * protected ones pass it to auth together with the peer address and the router options.
 */
#include "http/router.hpp"

#include <exception>
#include <string_view>

#include "http/auth.hpp"
#include "http/handlers.hpp"
#include "http/query.hpp"
#include "http/stream_handler.hpp"
#include "shares/list_dir.hpp"

namespace vimo::engine::http {
namespace {

enum class Route { info, shares, list, stream };

struct RouteEntry {
    std::string_view path;
    Route route;
    // When true, dispatch sends the request through auth before the handler runs.
    bool protected_route;
};

constexpr RouteEntry kRoutes[] = {
    {"/vimo/v1/info", Route::info, false},
    {"/vimo/v1/shares", Route::shares, true},
    {"/vimo/v1/list", Route::list, true},
    {"/vimo/v1/stream", Route::stream, true},
};

// Exact, case-sensitive comparison over four entries: "/vimo/v1/info/" matches nothing, so
// find_route returns nullptr and dispatch answers 404.
const RouteEntry* find_route(std::string_view path) {
    for (const RouteEntry& r : kRoutes) {
        if (r.path == path) return &r;
    }
    return nullptr;
}

Response method_not_allowed() {
    Response r = Response::empty(405);
    r.headers.push_back({"allow", "GET,HEAD"});
    return r;
}

}  // namespace

Router::Router(std::shared_ptr<AppState> state, RouterOptions options)
    : state_(std::move(state)), options_(std::move(options)) {}

Router app(std::shared_ptr<AppState> state, RouterOptions options) {
    return Router(std::move(state), std::move(options));
}

boost::asio::awaitable<Response> Router::handle(Request request) const {
    try {
        co_return co_await dispatch(request);
    } catch (const std::exception&) {
        // A fault in one request must not take the connection or server down.
    }
    // Reached only after an exception, because the try block returns on every other path.
    co_return Response::text(500, "internal error");
}

boost::asio::awaitable<Response> Router::dispatch(const Request& request) const {
    const RouteEntry* entry = find_route(request.path);
    if (entry == nullptr) co_return Response::empty(404);

    AppState& state = *state_;
    // Captures by reference; it is awaited before dispatch returns, so request, state and entry
    // outlive it. The method check sits inside, so on a protected route a POST reaches its 405
    // only through auth.
    auto handler = [&]() -> boost::asio::awaitable<Response> {
        if (request.method != "GET" && request.method != "HEAD") co_return method_not_allowed();
        switch (entry->route) {
            case Route::info: co_return info_handler(state);
            case Route::shares: co_return shares_handler(state);
            case Route::list: co_return list_handler(state, parse_query(request.query));
            case Route::stream:
                co_return co_await stream_handler(state, request, parse_query(request.query),
                                                  options_.blocking);
        }
        // Not reached for the four routes in the table; it gives every path of the coroutine a
        // return.
        co_return Response::empty(404);
    };

    if (!entry->protected_route) co_return co_await handler();
    // auth also receives options_, which holds the clock and the failure delay.
    co_return co_await auth(state, request.peer, request, options_, handler);
}

}  // namespace vimo::engine::http
