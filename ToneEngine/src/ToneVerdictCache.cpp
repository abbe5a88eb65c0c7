/*
 * Keeps a bounded number of verdicts and drops the one whose key was inserted first. storage_
 * answers lookups, order_ records insertion order, and one mutex keeps the two in step.
 */
#include "ToneEngine/ToneVerdictCache.h"

#include <algorithm>

namespace tone {

// Raised to at least 1 before the cast, since a negative int would become a huge size.
ToneVerdictCache::ToneVerdictCache(int capacity)
    : capacity_(static_cast<std::size_t>(std::max(1, capacity))) {}

std::optional<ToneVerdict> ToneVerdictCache::verdict(const Key& key) const {
    std::lock_guard lock(mutex_);
    auto it = storage_.find(key);
    if (it == storage_.end()) return std::nullopt;
    return it->second;
}

void ToneVerdictCache::store(ToneVerdict verdict, const Key& key) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = storage_.insert_or_assign(key, std::move(verdict));
    // Overwriting a key keeps its old place. With capacity 2, storing A, B, A, C evicts A.
    if (inserted) order_.push_back(key);
    while (order_.size() > capacity_) {
        storage_.erase(order_.front());
        order_.pop_front();
    }
}

std::size_t ToneVerdictCache::count() const {
    std::lock_guard lock(mutex_);
    return storage_.size();
}

}  // namespace tone
