#pragma once
// Text inserted in any application, as AT-SPI reports it: the driver arms a watch for a piece
// of text and learns the moment an insertion holding it arrived.

#include "XSession.h"

#include <optional>
#include <string>

namespace tone::bench {

class TextEvents {
public:
    TextEvents();
    ~TextEvents();
    TextEvents(const TextEvents&) = delete;
    TextEvents& operator=(const TextEvents&) = delete;

    /// From now on, the next insertion containing `needle` is recorded.
    void arm(std::string needle);
    /// When that insertion arrived, if it has.
    std::optional<Clock::time_point> seen() const { return seen_; }

private:
    static void onEvent(void* event, void* self);

    void* listener_ = nullptr;
    std::string needle_;
    std::optional<Clock::time_point> seen_;
};

}  // namespace tone::bench
