#pragma once
// Drains a stream on the test thread into its elements and its end.

#include <optional>
#include <variant>
#include <vector>

#include "ToneCore/Stream.h"

namespace tone::testing {

template <class T, class E>
struct Collected {
    std::vector<T> elements;
    std::optional<E> error;  // none when the stream finished normally
};

template <class T, class E>
Collected<T, E> collect(Stream<T, E>& stream) {
    Collected<T, E> out;
    for (;;) {
        auto event = stream.next();
        if (auto* element = std::get_if<0>(&event)) {
            out.elements.push_back(std::move(*element));
            continue;
        }
        if (auto* error = std::get_if<2>(&event)) out.error = std::move(*error);
        return out;
    }
}

template <class T, class E>
Collected<T, E> collect(Stream<T, E>&& stream) {
    return collect(stream);
}

}  // namespace tone::testing
