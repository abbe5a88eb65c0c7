#pragma once
// Splits a list into the user's favourites (one-click buttons, at most `limit`, in the
// favourites' order) and everything else (a menu, in the list's order). A favourite past the
// limit is not lost: it stays in `rest` at its place in the list. Repeated favourites are kept.

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tone {

template <class Item>
struct QuickChoice {
    std::vector<Item> quick;
    std::vector<Item> rest;

    template <class Id, class IdOf>
    static QuickChoice make(const std::vector<Item>& items, const std::vector<Id>& favorites,
                            std::size_t limit, IdOf idOf) {
        std::unordered_map<Id, const Item*> index;
        for (const Item& item : items) index.emplace(idOf(item), &item);  // first one wins

        QuickChoice split;
        std::unordered_set<Id> quickIds;
        for (const Id& id : favorites) {
            if (split.quick.size() >= limit) break;
            auto found = index.find(id);
            if (found == index.end()) continue;
            split.quick.push_back(*found->second);
            quickIds.insert(id);
        }
        for (const Item& item : items)
            if (!quickIds.contains(idOf(item))) split.rest.push_back(item);
        return split;
    }
};

}  // namespace tone
