/*
 * Drives the HTTP router in tests without a socket. make_request builds a Request from a method, a
 * target, headers and a peer address. run_request runs router.handle to completion, and body_text
 * reads a string body.
 */
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_future.hpp>

#include <string>

#include "http/message.hpp"
#include "http/router.hpp"

namespace vimo::test {

inline engine::http::Request make_request(std::string method, std::string target,
                                          std::vector<engine::http::Header> headers = {},
                                          std::string peer_ip = "192.168.1.50") {
    engine::http::Request r;
    r.method = std::move(method);
    // The target is split at the first '?'. For "/list?share=m" the path is "/list" and the query
    // is "share=m". Without '?', substr(0, npos) keeps the whole target as the path and the query
    // stays default.
    const auto q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = target.substr(q + 1);
    r.headers = std::move(headers);
    // The peer port is fixed. Only the address varies, defaulting to a private LAN address.
    r.peer = boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(peer_ip), 40000);
    return r;
}

// Runs one request through the router on a private io_context.
inline engine::http::Response run_request(const engine::http::Router& router, engine::http::Request req) {
    boost::asio::io_context ioc;
    // use_future makes co_spawn return a future. ioc.run returns once the coroutine is done, and
    // fut.get rethrows any exception thrown by handle.
    auto fut = boost::asio::co_spawn(ioc, router.handle(std::move(req)), boost::asio::use_future);
    ioc.run();
    return fut.get();
}

inline std::string body_text(const engine::http::Response& r) {
    // A body that is not a string reads as "".
    if (const auto* s = std::get_if<std::string>(&r.body)) return *s;
    return {};
}

}  // namespace vimo::test
