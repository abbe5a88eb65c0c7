#pragma once
// A byte trie of word beginnings, each carrying the numbers of the entries it stands for:
// `PrefixTrie` while a table is built, `FrozenPrefixTrie` once it is complete, its nodes in
// breadth-first order in a few flat arrays.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tone::analysis {

class FrozenPrefixTrie;

class PrefixTrie {
public:
    void insert(std::string_view key, std::uint32_t value) {
        std::uint32_t node = 0;
        for (char byte : key) {
            const std::uint32_t found = child(node, byte);
            if (found != 0) {
                node = found;
                continue;
            }
            const auto next = std::uint32_t(nodes_.size());
            if (node == 0)
                rootChildren_[std::uint8_t(byte)] = next;
            else
                nodes_[node].children.emplace_back(byte, next);
            nodes_.emplace_back();
            node = next;
        }
        nodes_[node].values.push_back(value);
    }

    /// Calls visit(length, values) for every inserted key that begins `word`, shortest first.
    template <class Visit>
    void eachPrefix(std::string_view word, Visit visit) const {
        std::uint32_t node = 0;
        for (std::size_t depth = 0; depth < word.size(); ++depth) {
            node = child(node, word[depth]);
            if (node == 0) return;
            if (!nodes_[node].values.empty())
                visit(depth + 1, std::span<const std::uint32_t>(nodes_[node].values));
        }
    }

private:
    friend class FrozenPrefixTrie;

    struct Node {
        std::vector<std::pair<char, std::uint32_t>> children;
        std::vector<std::uint32_t> values;
    };

    // The child reached by `byte`, or 0 (the root is never a child). The root, where most
    // words leave the trie, answers from a table.
    std::uint32_t child(std::uint32_t node, char byte) const {
        if (node == 0) return rootChildren_[std::uint8_t(byte)];
        const auto& children = nodes_[node].children;
        const auto it = std::find_if(children.begin(), children.end(),
                                     [byte](const auto& c) { return c.first == byte; });
        return it == children.end() ? 0 : it->second;
    }

    std::vector<Node> nodes_{1};
    std::array<std::uint32_t, 256> rootChildren_{};
};

class FrozenPrefixTrie {
public:
    FrozenPrefixTrie() = default;
    explicit FrozenPrefixTrie(const PrefixTrie& trie) {
        // Breadth first, children in byte order, so that a node's children are contiguous.
        std::vector<std::uint32_t> order{0};  // old node numbers in the new order
        labels_.push_back(0);
        for (std::size_t i = 0; i < order.size(); ++i) {
            std::vector<std::pair<std::uint8_t, std::uint32_t>> children;
            if (order[i] == 0) {
                for (std::size_t byte = 0; byte < 256; ++byte)
                    if (trie.rootChildren_[byte] != 0)
                        children.emplace_back(std::uint8_t(byte), trie.rootChildren_[byte]);
            } else {
                for (const auto& [byte, node] : trie.nodes_[order[i]].children)
                    children.emplace_back(std::uint8_t(byte), node);
                std::sort(children.begin(), children.end());
            }
            childBegin_.push_back(std::uint32_t(order.size()));
            for (const auto& [byte, node] : children) {
                if (order[i] == 0) rootChildren_[byte] = std::uint32_t(order.size());
                order.push_back(node);
                labels_.push_back(byte);
            }
        }
        childBegin_.push_back(std::uint32_t(order.size()));
        for (std::uint32_t old : order) {
            valueBegin_.push_back(std::uint32_t(values_.size()));
            const auto& values = trie.nodes_[old].values;
            values_.insert(values_.end(), values.begin(), values.end());
        }
        valueBegin_.push_back(std::uint32_t(values_.size()));
    }

    /// Calls visit(length, values) for every inserted key that begins `word`, shortest first.
    template <class Visit>
    void eachPrefix(std::string_view word, Visit visit) const {
        if (word.empty() || labels_.size() <= 1) return;
        std::uint32_t node = rootChildren_[std::uint8_t(word[0])];
        for (std::size_t depth = 1; node != 0; ++depth) {
            if (valueBegin_[node] != valueBegin_[node + 1])
                visit(depth,
                      std::span<const std::uint32_t>(values_.data() + valueBegin_[node],
                                                     valueBegin_[node + 1] - valueBegin_[node]));
            if (depth == word.size()) return;
            node = child(node, std::uint8_t(word[depth]));
        }
    }

private:
    std::uint32_t child(std::uint32_t node, std::uint8_t byte) const {
        for (std::uint32_t c = childBegin_[node]; c < childBegin_[node + 1]; ++c)
            if (labels_[c] == byte) return c;
        return 0;
    }

    std::array<std::uint32_t, 256> rootChildren_{};
    std::vector<std::uint8_t> labels_;       // the byte that leads to each node
    std::vector<std::uint32_t> childBegin_;  // each node's children, and the end
    std::vector<std::uint32_t> valueBegin_;  // each node's values, and the end
    std::vector<std::uint32_t> values_;
};

}  // namespace tone::analysis
