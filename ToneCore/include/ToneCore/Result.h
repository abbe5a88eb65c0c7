#pragma once
// A typed outcome: a value or an error, never a bare bool for a failure.

#include <string>
#include <utility>
#include <variant>

namespace tone {

template <class E>
struct Failure {
    // A constructor, so Failure(error) also builds with clang 14 (no parenthesized aggregates).
    Failure(E e) : error(std::move(e)) {}
    E error;
};
template <class E>
Failure(E) -> Failure<E>;

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Failure<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const E& error() const { return std::get<1>(state_); }

    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

private:
    std::variant<T, E> state_;
};

/// An outcome without a value.
struct Ok {
    bool operator==(const Ok&) const = default;
};

/// Why a JSON value could not be read: the decoder's own description.
struct JsonError {
    std::string description;
    bool operator==(const JsonError&) const = default;
};

}  // namespace tone
