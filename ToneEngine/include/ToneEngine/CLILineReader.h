#pragma once
// Splits a child's output bytes into lines as they arrive: lines end at a line feed, one
// carriage return right before it is dropped, invalid UTF-8 becomes U+FFFD. A line may span
// any number of reads and a multi-byte character split between reads decodes whole, because
// bytes are decoded only once their line is complete. A line longer than its maximum is
// dropped whole, so a child that never ends its line cannot grow memory without bound.

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace tone {

class CLILineReader {
public:
    using LineHandler = std::function<void(std::string line)>;
    /// Room for an agent's event that repeats the longest answer the engine accepts
    /// (RewriteEngine::largestAnswerBytes, 16 MiB) with its JSON escapes.
    static constexpr std::size_t defaultMaximumLine = std::size_t{64} << 20;

    explicit CLILineReader(std::size_t maximumLine = defaultMaximumLine) : maximum_(maximumLine) {}

    /// Adds the bytes of one read; hands every line they complete to `onLine`, in order.
    void append(std::string_view bytes, const LineHandler& onLine);

    /// End of input: output that did not end with a line feed is handed on as a last line
    /// (less one trailing carriage return). Nothing is handed on when nothing is pending.
    void finish(const LineHandler& onLine);

private:
    std::string pending_;
    std::size_t scanned_ = 0;  // bytes of pending_ already known to hold no line feed
    std::size_t maximum_;
    bool overlong_ = false;  // dropping the rest of a line that outgrew maximum_
};

/// The newest lines of a child's standard error.
class CLIErrorLines {
public:
    static constexpr std::size_t capacity = 20;

    void append(std::string line);
    /// The kept lines, oldest first, joined with "\n".
    std::string joined() const;

private:
    std::deque<std::string> lines_;
};

}  // namespace tone
