#pragma once
// Judge verdicts already obtained, keyed by trimmed text and language. First in, first out:
// a hit does not refresh an entry. Safe to share between threads.

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ToneAnalysis/ToneAnalyzing.h"

namespace tone {

class ToneVerdictCache {
public:
    struct Key {
        std::string text;                     // the trimmed text
        std::optional<LanguageCode> language;  // an absent language equals only an absent one

        auto operator<=>(const Key&) const = default;
    };

    /// Holds at most max(1, capacity) verdicts.
    explicit ToneVerdictCache(int capacity);

    std::optional<ToneVerdict> verdict(const Key& key) const;
    /// A new key goes to the end of the order; a known key keeps its place and gets the new
    /// verdict. The oldest keys are evicted beyond the capacity.
    void store(ToneVerdict verdict, const Key& key);

    std::size_t capacity() const { return capacity_; }
    std::size_t count() const;

private:
    mutable std::mutex mutex_;
    std::map<Key, ToneVerdict> storage_;
    std::deque<Key> order_;
    std::size_t capacity_;
};

}  // namespace tone
