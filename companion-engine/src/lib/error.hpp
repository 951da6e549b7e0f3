/*
 * Error holds a message over a shared, immutable chain of causes. Result<T, E> holds either a
 * value or an error in a variant, and its void specialisation holds only an optional error.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vimo::engine {

// An error is a short message over an optional cause. What reaches a person
// or the headset is the outermost message only; chain() is for diagnostics.
class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    // The cause becomes the inner link. It is held through shared_ptr to const, so copies of an
    // Error share one chain.
    Error(std::string context, Error cause)
        : message_(std::move(context)), cause_(std::make_shared<const Error>(std::move(cause))) {}

    const std::string& message() const { return message_; }
    const Error* cause() const { return cause_.get(); }

    // "outer: inner: innermost"
    std::string chain() const {
        std::string out = message_;
        // Example: Error("load config", Error("open", Error("denied"))).chain() gives "load
        // config: open: denied".
        for (const Error* e = cause(); e != nullptr; e = e->cause()) {
            out += ": ";
            out += e->message();
        }
        return out;
    }

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
};

// A value or an error.
template <class T, class E = Error>
class [[nodiscard]] Result {
public:
    // Implicit, so a function returning Result<T> can return a plain T or an Error directly.
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // std::get throws std::bad_variant_access when the Result holds an error, so check ok() first.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
public:
    // A default-constructed Result means success, with no error stored.
    Result() = default;
    Result(E error) : e_(std::move(error)) {}

    bool ok() const { return !e_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Precondition: !ok(); the optional is dereferenced without a check.
    const E& error() const& { return *e_; }
    E&& error() && { return std::move(*e_); }

private:
    std::optional<E> e_;
};

}  // namespace vimo::engine
