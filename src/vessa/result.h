#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vessa {

// Success with a value, or a human-readable error text. No exceptions cross
// GLib callbacks, so every fallible operation returns one of these.
template <typename T>
class Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}

    static Result failure(std::string error) { return Result(Error{std::move(error)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(state_).text; }

  private:
    struct Error {
        std::string text;
    };
    explicit Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
    std::variant<T, Error> state_;
};

struct Unit {};

// Result of an operation that yields nothing on success.
using Status = Result<Unit>;

inline Status success() {
    return Status(Unit{});
}

template <typename T = Unit>
Result<T> failure(std::string error) {
    return Result<T>::failure(std::move(error));
}

}  // namespace vessa
