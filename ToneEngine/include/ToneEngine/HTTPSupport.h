#pragma once
// What the two HTTP rewrite providers share: the parsed form of one streamed body line,
// the splitting of a body into lines, the reading of an error body and of an HTTP status,
// and the removal of a chatty first line from model output (also used by the agents).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tone {

struct ProviderError;

/// What an event parser makes of one line of a streamed response body.
struct HTTPStreamEvent {
    enum class Kind {
        text,      // a fragment of the answer, to be appended
        failed,    // the service reported an error mid-stream; `text` is its message
        refusal,   // the model refused on content grounds
        cutShort,  // the service stopped the answer at the output limit
    };
    Kind kind = Kind::text;
    std::string text;

    static HTTPStreamEvent fragment(std::string t) { return {Kind::text, std::move(t)}; }
    static HTTPStreamEvent failed(std::string message) {
        return {Kind::failed, std::move(message)};
    }
    static HTTPStreamEvent refusal() { return {Kind::refusal, {}}; }
    static HTTPStreamEvent cutShort() { return {Kind::cutShort, {}}; }
    bool operator==(const HTTPStreamEvent&) const = default;
};

/// Splits a byte stream into lines at "\n", "\r\n" and "\r" (the line ends of server-sent
/// events), dropping the breaks, whatever the network's chunking. A line longer than
/// `maximumLine` bytes is dropped whole, so a body that never breaks its line cannot grow
/// memory without bound.
class LineSplitter {
public:
    static constexpr std::size_t defaultMaximumLine = 1 << 20;
    explicit LineSplitter(std::size_t maximumLine = defaultMaximumLine) : maximum_(maximumLine) {}

    /// Feeds bytes; `line` is called for every completed line until it answers false.
    /// Answers false when a call of `line` did.
    template <class OnLine>
    bool feed(std::string_view bytes, OnLine&& line);

    /// Hands out the last line when the body ended without a break.
    template <class OnLine>
    bool finish(OnLine&& line);

private:
    void take(std::string_view piece);

    std::string pending_;
    std::size_t maximum_;
    bool overlong_ = false;
    bool afterCR_ = false;
};

/// The body of an error response reduced to the message the service gave: the "message" of
/// its "error" object when the body is such JSON, otherwise the first 300 user-perceived
/// characters of the trimmed body; none for a blank body.
std::optional<std::string> errorMessage(std::string_view body);

/// The failure an HTTP status other than 200 stands for (ProviderError is in RewriteProvider.h).
ProviderError providerErrorForHTTPStatus(int status, const std::optional<std::string>& message);

/// The openings of a chatty first line that stripPreamble removes.
inline constexpr std::array<std::string_view, 5> preambleOpenings{
    "Here's the rewritten", "Here is the rewritten", "Sure, here's", "Sure, here is", "Rewritten:"};

/// Removes a chatty first line ("Here's the rewritten ...:") from model output when a
/// non-blank rest follows it; any other text comes back exactly as it was.
std::string stripPreamble(std::string_view text);

/// The payload of a server-sent data line (one that begins with "data:", exact case, at its
/// first byte), trimmed of spaces and tabs; none for any other line.
std::optional<std::string_view> dataPayload(std::string_view line);

// ---- LineSplitter, inline for the hot path ----

template <class OnLine>
bool LineSplitter::feed(std::string_view bytes, OnLine&& line) {
    std::size_t start = 0;
    if (afterCR_ && !bytes.empty() && bytes.front() == '\n')
        start = 1;  // "\r\n" split across reads
    afterCR_ = false;
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') continue;
        const std::string_view piece = bytes.substr(start, i - start);
        bool keep = true;
        if (pending_.empty() && !overlong_) {
            if (piece.size() <= maximum_) keep = line(piece);  // whole line in this read: no copy
        } else {
            take(piece);
            if (!overlong_) keep = line(std::string_view(pending_));
        }
        pending_.clear();
        overlong_ = false;
        if (c == '\r') {
            if (i + 1 < bytes.size()) {
                if (bytes[i + 1] == '\n') ++i;
            } else {
                afterCR_ = true;
            }
        }
        start = i + 1;
        if (!keep) return false;
    }
    take(bytes.substr(start));
    return true;
}

template <class OnLine>
bool LineSplitter::finish(OnLine&& line) {
    const bool hadLine = !pending_.empty() && !overlong_;
    std::string last = std::move(pending_);
    pending_.clear();
    overlong_ = false;
    return hadLine ? line(std::string_view(last)) : true;
}

inline void LineSplitter::take(std::string_view piece) {
    if (overlong_ || piece.empty()) return;
    if (pending_.size() + piece.size() > maximum_) {
        overlong_ = true;
        pending_.clear();
        return;
    }
    pending_.append(piece);
}

}  // namespace tone
