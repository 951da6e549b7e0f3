#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>
#include <type_traits>
#include <utility>

namespace vimo::engine {

// Runs f on the blocking pool and resumes the caller on its own executor
// with f's result (or its exception).
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> run_blocking(boost::asio::any_io_executor pool, F f) {
    using R = std::invoke_result_t<F>;
    // Wrapped in optional because co_spawn needs a default-constructible result.
    std::optional<R> result = co_await boost::asio::co_spawn(
        pool, [f = std::move(f)]() mutable -> boost::asio::awaitable<std::optional<R>> { co_return f(); },
        boost::asio::use_awaitable);
    co_return std::move(*result);
}

}  // namespace vimo::engine
