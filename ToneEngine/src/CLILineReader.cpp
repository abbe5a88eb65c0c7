/*
 * Cuts a byte stream that arrives in arbitrary pieces into decoded lines, and keeps a bounded tail
 * of error lines. append() holds back an unfinished line, so finish() must be called at the end to
 * hand on a last line without a line feed. An unfinished line that outgrows maximum_ is dropped
 * and skipped up to its line feed.
 */
#include "ToneEngine/CLILineReader.h"

#include "ToneCore/Text.h"

namespace tone {

namespace {

std::string decodedLine(std::string_view bytes) {
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    return text::validUtf8(bytes);
}

}  // namespace

void CLILineReader::append(std::string_view bytes, const LineHandler& onLine) {
    if (overlong_) {
        const auto feed = bytes.find('\n');
        if (feed == std::string_view::npos) return;
        overlong_ = false;
        bytes.remove_prefix(feed + 1);
    }
    pending_.append(bytes);
    std::size_t start = 0;
    for (;;) {
        // scanned_ spares bytes already searched: with "ab" held and "c\nd" arriving, the search
        // starts at 2, finds the feed at 3, hands on "abc" and leaves "d" with scanned_ at 1.
        const auto feed = pending_.find('\n', std::max(start, scanned_));
        if (feed == std::string::npos) break;
        onLine(decodedLine(std::string_view(pending_).substr(start, feed - start)));
        start = feed + 1;
    }
    // Erase the handed-on lines once per read, so many short lines cost no quadratic copying.
    pending_.erase(0, start);
    scanned_ = pending_.size();
    if (pending_.size() > maximum_) {
        pending_.clear();
        pending_.shrink_to_fit();
        scanned_ = 0;
        overlong_ = true;
    }
}

void CLILineReader::finish(const LineHandler& onLine) {
    if (!pending_.empty()) onLine(decodedLine(pending_));
    pending_.clear();
    scanned_ = 0;
    overlong_ = false;
}

void CLIErrorLines::append(std::string line) {
    if (lines_.size() >= capacity) lines_.pop_front();
    lines_.push_back(std::move(line));
}

std::string CLIErrorLines::joined() const {
    std::string text;
    for (const auto& line : lines_) {
        // Comparing addresses rather than text puts a break between equal lines too.
        if (&line != &lines_.front()) text += '\n';
        text += line;
    }
    return text;
}

}  // namespace tone
