/*
 * Keeps a session's drafts in order with a cursor on the one shown; recording after stepping back
 * discards the later ones.
 */
#include "ToneUI/studio/AttemptHistory.h"

namespace tone {

std::optional<std::string> AttemptHistory::current() const {
    if (index < 0 || index >= count()) return std::nullopt;
    return attempts[static_cast<std::size_t>(index)];
}

std::string AttemptHistory::label() const {
    return std::to_string(index + 1) + " / " + std::to_string(count());
}

void AttemptHistory::record(std::string text) {
    // With three attempts and index 0, the list shrinks to one before the push, which leaves two.
    if (!attempts.empty() && index >= 0 && index + 1 < count())
        attempts.resize(static_cast<std::size_t>(index) + 1);
    attempts.push_back(std::move(text));
    index = count() - 1;
}

void AttemptHistory::goBack() {
    if (index > 0) --index;
}

void AttemptHistory::goForward() {
    if (index + 1 < count()) ++index;
}

void AttemptHistory::reset() {
    attempts.clear();
    index = 0;
}

}  // namespace tone
