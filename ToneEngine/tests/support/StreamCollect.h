#pragma once
// Drains a stream on the test thread into its elements and its end. Texts so far are read
// out as strings.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ToneCore/Stream.h"
#include "ToneCore/TextSoFar.h"

namespace tone::testing {

template <class T>
struct ReadElement {
    using type = T;
    static T read(T&& element) { return std::move(element); }
};

template <>
struct ReadElement<TextSoFar> {
    using type = std::string;
    static std::string read(TextSoFar&& element) { return element.str(); }
};

template <class T, class E>
struct Collected {
    std::vector<T> elements;
    std::optional<E> error;  // none when the stream finished normally
};

template <class T, class E>
Collected<typename ReadElement<T>::type, E> collect(Stream<T, E>& stream) {
    Collected<typename ReadElement<T>::type, E> out;
    for (;;) {
        auto event = stream.next();
        if (auto* element = std::get_if<0>(&event)) {
            out.elements.push_back(ReadElement<T>::read(std::move(*element)));
            continue;
        }
        if (auto* error = std::get_if<2>(&event)) out.error = std::move(*error);
        return out;
    }
}

template <class T, class E>
Collected<typename ReadElement<T>::type, E> collect(Stream<T, E>&& stream) {
    return collect(stream);
}

}  // namespace tone::testing
